/*
 * Cuts words and bytes out of a number by shift and mask.
 */
#include "tlbinf32.h"

namespace {

// Shifting the signed value would copy the sign down, and hiword(-1) would give -1, not 65535.
constexpr uint32_t bits(int32_t value) {
    return static_cast<uint32_t>(value);
}

} // namespace

extern "C" {

int32_t TLBINF32_CALL loword(int32_t value) {
    return static_cast<int32_t>(bits(value) & 0xFFFFU);
}
int32_t TLBINF32_CALL hiword(int32_t value) {
    return static_cast<int32_t>(bits(value) >> 16U);
}
uint8_t TLBINF32_CALL lobyte(int32_t word) {
    return static_cast<uint8_t>(bits(word) & 0xFFU);
}
uint8_t TLBINF32_CALL hibyte(int32_t word) {
    return static_cast<uint8_t>((bits(word) >> 8U) & 0xFFU);
}

} // extern "C"
