/*
 * Forwards four calls to the outside library through bound records that share one library object;
 * word results return untouched, byte results pass through byteResult.
 */
#include "Tlbinf32.h"

#include "BoundFunction.h"
#include "OutsideAbi.h"

namespace tlbinf32 {

namespace {

using outside::byteResult;
using outside::ByteResult;

constinit OutsideLibrary library{"TLBINF32"};

constinit BoundFunction<std::int32_t(std::int32_t)> lowordRecord{library, "loword"};
constinit BoundFunction<std::int32_t(std::int32_t)> hiwordRecord{library, "hiword"};
constinit BoundFunction<ByteResult(std::int32_t)> lobyteRecord{library, "lobyte"};
constinit BoundFunction<ByteResult(std::int32_t)> hibyteRecord{library, "hibyte"};

} // namespace

std::int32_t loword(std::int32_t value) {
    return lowordRecord(value);
}
std::int32_t hiword(std::int32_t value) {
    return hiwordRecord(value);
}
std::uint8_t lobyte(std::int32_t word) {
    return byteResult(lobyteRecord(word));
}
// Applied to hiword's result it reaches the top byte: 564512345 gives 8613 (0x21A5), then 33
// (0x21).
std::uint8_t hibyte(std::int32_t word) {
    return byteResult(hibyteRecord(word));
}

} // namespace tlbinf32
