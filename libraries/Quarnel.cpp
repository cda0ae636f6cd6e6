/*
 * Each public function hands its arguments to a file-local bound record, which calls the library's
 * export, and returns the answer in the declared type. The six records share one library object.
 * Byte values cross this border through byteArg and byteResult, so callers deal only in plain
 * std::uint8_t.
 */
#include "Quarnel.h"

#include "BoundFunction.h"
#include "OutsideAbi.h"

namespace quarnel {

namespace {

using outside::byteArg;
using outside::ByteArg;
using outside::byteResult;
using outside::ByteResult;

// Defined above the records because each is constructed with it. constinit makes the compiler
// reject any initialiser that would run at start-up, so no initialisation order between files
// matters.
constinit OutsideLibrary library{"quarnel"};

constinit BoundFunction<ByteResult(std::int32_t)> byte0Record{library, "Byte0"};
constinit BoundFunction<ByteResult(std::int32_t)> byte1Record{library, "Byte1"};
constinit BoundFunction<ByteResult(std::int32_t)> byte2Record{library, "Byte2"};
constinit BoundFunction<ByteResult(std::int32_t)> byte3Record{library, "Byte3"};
constinit BoundFunction<std::int32_t(ByteArg, ByteArg, ByteArg, ByteArg)> dwordFromBytesRecord{
    library, "DwordFromBytes"};
constinit BoundFunction<std::int32_t(std::int32_t, ByteArg, ByteArg)> parseDwordRecord{
    library, "ParseDword"};

} // namespace

std::uint8_t Byte0(std::int32_t value) {
    return byteResult(byte0Record(value));
}
std::uint8_t Byte1(std::int32_t value) {
    return byteResult(byte1Record(value));
}
std::uint8_t Byte2(std::int32_t value) {
    return byteResult(byte2Record(value));
}
std::uint8_t Byte3(std::int32_t value) {
    return byteResult(byte3Record(value));
}

std::int32_t DwordFromBytes(std::uint8_t byte0, std::uint8_t byte1, std::uint8_t byte2,
                            std::uint8_t byte3) {
    return dwordFromBytesRecord(byteArg(byte0), byteArg(byte1), byteArg(byte2), byteArg(byte3));
}

std::int32_t ParseDword(std::int32_t value, std::uint8_t start, std::uint8_t length) {
    return parseDwordRecord(value, byteArg(start), byteArg(length));
}

} // namespace quarnel
