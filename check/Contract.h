#pragma once

// What the callers of quarnel and TLBINF32 rely on, written down independently of our reference
// builds, and the order in which the sweep makes its calls for one Long.

#include "Names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace check {

enum class Function : std::uint8_t {
    Byte0,
    Byte1,
    Byte2,
    Byte3,
    DwordFromBytes,
    ParseDword,
    loword,
    hiword,
    lobyte,
    hibyte,
};
constexpr std::size_t functionCount = 10;

constexpr std::size_t index(Function function) noexcept {
    return static_cast<std::size_t>(function);
}

// lobyte and hibyte take a word, not a Long: they are called and checked once per word, however
// many Longs give it, in items of their own.
constexpr bool calledPerWord(Function function) noexcept {
    return function == Function::lobyte || function == Function::hibyte;
}

// The export names, which are also how every report names the functions.
constexpr std::array<Named<Function>, functionCount> functionNames = {{
    {Function::Byte0, "Byte0"},
    {Function::Byte1, "Byte1"},
    {Function::Byte2, "Byte2"},
    {Function::Byte3, "Byte3"},
    {Function::DwordFromBytes, "DwordFromBytes"},
    {Function::ParseDword, "ParseDword"},
    {Function::loword, "loword"},
    {Function::hiword, "hiword"},
    {Function::lobyte, "lobyte"},
    {Function::hibyte, "hibyte"},
}};
constexpr std::string_view functionName(Function function) noexcept {
    return nameIn(functionNames, function);
}
constexpr std::optional<Function> functionNamed(std::string_view name) noexcept {
    return valueIn(functionNames, name);
}

enum class Library : std::uint8_t { quarnel, tlbinf32 };
constexpr std::size_t libraryCount = 2;

constexpr std::size_t index(Library library) noexcept {
    return static_cast<std::size_t>(library);
}

Library libraryOf(Function function) noexcept;

// The bare names the callers load them by.
constexpr std::array<Named<Library>, libraryCount> libraryNames = {{
    {Library::quarnel, "quarnel"},
    {Library::tlbinf32, "TLBINF32"},
}};
constexpr std::string_view libraryName(Library library) noexcept {
    return nameIn(libraryNames, library);
}
constexpr std::optional<Library> libraryNamed(std::string_view name) noexcept {
    return valueIn(libraryNames, name);
}

// The calls for one Long, in the order the window makes them (the garbage call of
// DwordFromBytes right after the clean one). This enum and `stageCalls` below are the one
// place that order is written; the sweep, the search for a call that never returned and the
// report all follow them.
enum class Stage : std::uint8_t {
    byte0,
    byte1,
    byte2,
    byte3,
    reassembly,
    reassemblyWithGarbage,
    lowWord,
    lowWordLowByte,
    lowWordHighByte,
    highWord,
    highWordLowByte,
    highWordHighByte,
};
constexpr std::uint64_t stagesPerLong = 12;

// What the call of a stage is given.
enum class Argument : std::uint8_t {
    theLong,          // the Long itself
    bytes,            // its four bytes
    bytesWithGarbage, // its four bytes, each with garbage in bits 8 to 31
    lowWord,          // the low word as loword returned it
    highWord,         // the high word as hiword returned it
};

struct StageCall {
    Function function;
    Argument argument;
};

constexpr std::array<StageCall, stagesPerLong> stageCalls = {{
    {Function::Byte0, Argument::theLong},
    {Function::Byte1, Argument::theLong},
    {Function::Byte2, Argument::theLong},
    {Function::Byte3, Argument::theLong},
    {Function::DwordFromBytes, Argument::bytes},
    {Function::DwordFromBytes, Argument::bytesWithGarbage},
    {Function::loword, Argument::theLong},
    {Function::lobyte, Argument::lowWord},
    {Function::hibyte, Argument::lowWord},
    {Function::hiword, Argument::theLong},
    {Function::lobyte, Argument::highWord},
    {Function::hibyte, Argument::highWord},
}};

constexpr Function functionOf(Stage stage) noexcept {
    return stageCalls[static_cast<std::size_t>(stage)].function;
}

constexpr Argument argumentOf(Stage stage) noexcept {
    return stageCalls[static_cast<std::size_t>(stage)].argument;
}

// How many of the calls for one Long are calls of `function`: none of ParseDword, whose
// contract is checked apart from the Longs.
constexpr std::uint64_t callsPerLong(Function function) noexcept {
    std::uint64_t calls = 0;
    for (const StageCall& call : stageCalls) {
        calls += call.function == function ? 1 : 0;
    }
    return calls;
}

constexpr std::uint32_t bits(std::int32_t value) noexcept {
    return static_cast<std::uint32_t>(value);
}

// Whether the function gives a Byte, of whose result the callers keep the low 8 bits.
constexpr bool returnsByte(Function function) noexcept {
    switch (function) {
    case Function::Byte0:
    case Function::Byte1:
    case Function::Byte2:
    case Function::Byte3:
    case Function::lobyte:
    case Function::hibyte:
        return true;
    default:
        return false;
    }
}

// What the callers keep of a result: the low 8 bits of a Byte, all 32 bits of a Long.
constexpr std::uint32_t keptOf(Function function, std::uint32_t raw) noexcept {
    return returnsByte(function) ? raw & 0xFFU : raw;
}

// Byte i of a Long, byte 0 the least significant.
constexpr std::uint32_t byteOf(std::int32_t value, unsigned i) noexcept {
    return (bits(value) >> (8U * i)) & 0xFFU;
}

constexpr std::uint32_t lowWordOf(std::int32_t value) noexcept {
    return bits(value) & 0xFFFFU;
}
constexpr std::uint32_t highWordOf(std::int32_t value) noexcept {
    return bits(value) >> 16U;
}

// What lobyte and hibyte give for a word: its low byte and its high byte.
constexpr std::uint32_t byteOfWord(Function function, std::uint32_t word) noexcept {
    return function == Function::lobyte ? word & 0xFFU : (word >> 8U) & 0xFFU;
}

// The field rule we expect of ParseDword, taken bit by bit so that it shares nothing with a
// mask-and-shift implementation: bits start to start + length - 1 of value moved down to bit
// 0. Bits past 31 do not exist, so a field reaching past bit 31 ends there, and a length of 0
// or a start of 32 or more gives 0.
constexpr std::int32_t referenceField(std::int32_t value, std::uint8_t start,
                                      std::uint8_t length) noexcept {
    std::uint32_t field = 0;
    for (unsigned i = 0; i < length && start + i < 32U; ++i) {
        field |= ((bits(value) >> (start + i)) & 1U) << i;
    }
    return static_cast<std::int32_t>(field);
}

// 64 well-mixed bits from a seed, the same on every run.
constexpr std::uint64_t mixed(std::uint64_t seed) noexcept {
    std::uint64_t x = seed + 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27U)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31U);
}

constexpr std::uint32_t upper24 = 0xFFFFFF00U;

// Upper 24 bits to put above a Byte argument, different for every seed and argument place.
// The low 8 bits are always clear.
constexpr std::uint32_t garbage(std::uint64_t seed, unsigned place) noexcept {
    return static_cast<std::uint32_t>(mixed(seed * 4U + place)) & upper24;
}

// The arguments of the garbage call of DwordFromBytes for a Long: its bytes, each with its own
// garbage above it. One mix per Long, since this is on the sweep's hot path.
constexpr std::array<std::uint32_t, 4> bytesWithGarbage(std::int32_t value) noexcept {
    const std::uint64_t low = mixed(bits(value));
    const std::uint64_t high = low * 0xD6E8FEB86659FD93ULL;
    return {
        byteOf(value, 0) | (static_cast<std::uint32_t>(low) & upper24),
        byteOf(value, 1) | (static_cast<std::uint32_t>(low >> 32U) & upper24),
        byteOf(value, 2) | (static_cast<std::uint32_t>(high) & upper24),
        byteOf(value, 3) | (static_cast<std::uint32_t>(high >> 32U) & upper24),
    };
}

// The arguments of a stage's call for a Long, given the low and the high word as the word
// functions returned them; unused places are 0.
constexpr std::array<std::uint32_t, 4> argumentsOf(Stage stage, std::int32_t value,
                                                   std::array<std::uint32_t, 2> words) noexcept {
    switch (argumentOf(stage)) {
    case Argument::bytes:
        return {byteOf(value, 0), byteOf(value, 1), byteOf(value, 2), byteOf(value, 3)};
    case Argument::bytesWithGarbage:
        return bytesWithGarbage(value);
    case Argument::lowWord:
        return {words[0]};
    case Argument::highWord:
        return {words[1]};
    case Argument::theLong:
        break;
    }
    return {bits(value)};
}

// The Longs for which ParseDword is called with every start and length from 0 to 255: the
// edges of the Long range, every single bit, a few patterns, and pseudo-random ones.
std::span<const std::int32_t> fieldLongs() noexcept;
constexpr std::uint64_t fieldCallsPerLong = 256 * 256 * 2; // each pair clean and with garbage

} // namespace check
