/*
 * Does its bit arithmetic on uint32_t, so that right shifts bring in zeros, and converts to the
 * signed result last.
 */
#include "quarnel.h"

namespace {

constexpr uint8_t byteAt(int32_t value, unsigned index) {
    return static_cast<uint8_t>((static_cast<uint32_t>(value) >> (8U * index)) & 0xFFU);
}

// Drops whatever the caller left above bit 7: 0x159 counts as 0x59.
constexpr uint32_t lowByte(uint32_t argument) {
    return argument & 0xFFU;
}

} // namespace

extern "C" {

uint8_t QUARNEL_CALL Byte0(int32_t value) {
    return byteAt(value, 0);
}
uint8_t QUARNEL_CALL Byte1(int32_t value) {
    return byteAt(value, 1);
}
uint8_t QUARNEL_CALL Byte2(int32_t value) {
    return byteAt(value, 2);
}
uint8_t QUARNEL_CALL Byte3(int32_t value) {
    return byteAt(value, 3);
}

int32_t QUARNEL_CALL DwordFromBytes(uint32_t byte0, uint32_t byte1, uint32_t byte2,
                                    uint32_t byte3) {
    return static_cast<int32_t>(lowByte(byte0) | (lowByte(byte1) << 8U) | (lowByte(byte2) << 16U) |
                                (lowByte(byte3) << 24U));
}

int32_t QUARNEL_CALL ParseDword(int32_t value, uint32_t start, uint32_t length) {
    const uint32_t from = lowByte(start);
    const uint32_t count = lowByte(length);
    if (count == 0 || from >= 32) {
        return 0;
    }
    // Clamps the field at bit 31 without adding from and count: start 28 and length 255 give width
    // 4 and mask 15.
    const uint32_t width = count < 32 - from ? count : 32 - from;
    // Shifting a 32-bit value by 32 is undefined, so the full width has its own mask.
    const uint32_t mask = width == 32 ? 0xFFFFFFFFU : (1U << width) - 1U;
    return static_cast<int32_t>((static_cast<uint32_t>(value) >> from) & mask);
}

} // extern "C"
