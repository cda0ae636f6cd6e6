#include "Quarnel.h"

#include "BoundFunction.h"
#include "OutsideAbi.h"

namespace quarnel {

namespace {

using outside::byteArg;
using outside::ByteArg;
using outside::byteResult;
using outside::ByteResult;

constinit OutsideLibrary library{"quarnel"};

constinit BoundFunction<ByteResult(std::int32_t)> byte0{library, "Byte0"};
constinit BoundFunction<ByteResult(std::int32_t)> byte1{library, "Byte1"};
constinit BoundFunction<ByteResult(std::int32_t)> byte2{library, "Byte2"};
constinit BoundFunction<ByteResult(std::int32_t)> byte3{library, "Byte3"};
constinit BoundFunction<std::int32_t(ByteArg, ByteArg, ByteArg, ByteArg)> dwordFromBytes{
    library, "DwordFromBytes"};
constinit BoundFunction<std::int32_t(std::int32_t, ByteArg, ByteArg)> parseDword{library,
                                                                                 "ParseDword"};

} // namespace

std::uint8_t Byte0(std::int32_t value) {
    return byteResult(byte0(value));
}
std::uint8_t Byte1(std::int32_t value) {
    return byteResult(byte1(value));
}
std::uint8_t Byte2(std::int32_t value) {
    return byteResult(byte2(value));
}
std::uint8_t Byte3(std::int32_t value) {
    return byteResult(byte3(value));
}

std::int32_t DwordFromBytes(std::uint8_t byte0Value, std::uint8_t byte1Value,
                            std::uint8_t byte2Value, std::uint8_t byte3Value) {
    return dwordFromBytes(byteArg(byte0Value), byteArg(byte1Value), byteArg(byte2Value),
                          byteArg(byte3Value));
}

std::int32_t ParseDword(std::int32_t value, std::uint8_t start, std::uint8_t length) {
    return parseDword(value, byteArg(start), byteArg(length));
}

} // namespace quarnel
