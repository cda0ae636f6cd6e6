// The readings and the texts over a fixed corpus, next to std::from_chars and std::to_chars on
// the same texts and values. Throughput is texts (or values) per second. Apart from those, the
// time of a reading of the slowest of the texts of up to 40 characters that take it its longest
// ways, with the allocations counted.
#include "AllocationCount.h"
#include "ValueText.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Whole numbers as the window holds them: the Long, the bytes, the start and the length.
constexpr std::array<std::string_view, 14> wholeTexts{
    "564512345", "-1985229329", "0", "-1", "255", "89",          "198",
    "165",       "33",          "4", "20", "7",   "-2147483648", "2147483647",
};

// What else a user may type: fractions, halfway values, exponents, blanks, signs, the range
// edges, and texts that are not numbers.
constexpr std::array<std::string_view, 18> otherTexts{
    "2.5",
    "3.5",
    "-0.4",
    "255.5",
    "1e3",
    "12.75",
    "2147483647.5",
    "-2147483648.5",
    "3.49999999999999999",
    "1e400",
    "1e-400",
    "0.50000000000000000001",
    ".5",
    "5.",
    "+7",
    "abc",
    "",
    "12abc",
};

// Texts of up to 40 characters on the long ways: digits all the way to the 40th that decide the
// rounding, blanks and zeros to skip, and for the nearest double, texts halfway or nearly so
// between two doubles, at the top and the bottom of their range and next to one half, where
// the digits must be compared one by one.
constexpr std::array<std::string_view, 17> longestWayTexts{
    "0.50000000000000000000000000000000000001", "0.49999999999999999999999999999999999999",
    "                                      -7", "0000000000000000000000000000002147483647",
    "0.00000000000000000000000000000000000005", "2147483646.50000000000000000000000000001",
    "1234567890123456789012345678901234567890", "0.00000000000000000000000000000035e31",
    "9007199254740993.00000000000000000000001", "9007199254740992.99999999999999999999999",
    "2.4703282292062327208828439643411e-324",   "1.7976931348623158079372897140530e+308",
    "2.225073858507201136057409796709131e-308", "1e-9999999999999999999999999999999999999",
    "2147483646.50000011920928955078125",       "2147483647.49999988079071044921875",
    "0.500000000000000055511151231257827",
};

constexpr std::array<std::int32_t, 14> values{
    564512345,
    -1985229329,
    0,
    -1,
    255,
    89,
    198,
    165,
    33,
    4,
    20,
    7,
    std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::max(),
};

template <std::size_t N, typename Read>
void readEach(benchmark::State& state, const std::array<std::string_view, N>& texts, Read read) {
    for (auto _ : state) {
        for (const std::string_view text : texts) {
            benchmark::DoNotOptimize(read(text));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(N));
}

// Each text read over and over on its own, in a few batches of which the quickest counts, so
// that a batch the machine interrupted does not. Reported: one reading of the slowest text
// (ns, the mean over the iterations), and the allocations in all the readings.
template <typename Read> void slowestOf(benchmark::State& state, Read read) {
    constexpr int batches = 5;
    constexpr int repeats = 200;
    std::int64_t allocations = 0;
    double slowestTotal = 0.0;
    std::string_view slowestText;
    for (auto _ : state) {
        double slowest = 0.0;
        for (std::string_view text : longestWayTexts) {
            double quickest = std::numeric_limits<double>::infinity();
            for (int batch = 0; batch < batches; ++batch) {
                const std::int64_t allocationsBefore = allocationCount();
                const auto begin = std::chrono::steady_clock::now();
                for (int i = 0; i < repeats; ++i) {
                    benchmark::DoNotOptimize(text);
                    benchmark::DoNotOptimize(read(text));
                }
                const std::chrono::duration<double, std::nano> took =
                    std::chrono::steady_clock::now() - begin;
                allocations += allocationCount() - allocationsBefore;
                quickest = std::min(quickest, took.count() / repeats);
            }
            if (quickest > slowest) {
                slowest = quickest;
                slowestText = text;
            }
        }
        slowestTotal += slowest;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["slowest_ns"] =
        benchmark::Counter(slowestTotal, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::string(slowestText));
}

template <typename Write> void writeEach(benchmark::State& state, Write write) {
    for (auto _ : state) {
        for (const std::int32_t value : values) {
            benchmark::DoNotOptimize(write(value));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

template <typename T> std::from_chars_result fromChars(std::string_view text, T& value) {
    return std::from_chars(text.data(), text.data() + text.size(), value);
}

struct Chars {
    std::array<char, 16> chars;
    char* end;
};

template <typename T> Chars toChars(T value, int base) {
    Chars out{};
    out.end = std::to_chars(out.chars.data(), out.chars.data() + out.chars.size(), value, base).ptr;
    return out;
}

void strictWhole(benchmark::State& state) {
    readEach(state, wholeTexts, valuetext::readStrictLong);
}
void lenientWhole(benchmark::State& state) {
    readEach(state, wholeTexts, valuetext::readLenientLong);
}
void fromCharsWhole(benchmark::State& state) {
    readEach(state, wholeTexts, [](std::string_view text) {
        std::int32_t value = 0;
        fromChars(text, value);
        return value;
    });
}

void strictOther(benchmark::State& state) {
    readEach(state, otherTexts, valuetext::readStrictLong);
}
void lenientOther(benchmark::State& state) {
    readEach(state, otherTexts, valuetext::readLenientLong);
}
void fromCharsOther(benchmark::State& state) {
    readEach(state, otherTexts, [](std::string_view text) {
        double value = 0;
        fromChars(text, value);
        return value;
    });
}

void strictLongSlowest(benchmark::State& state) {
    slowestOf(state, valuetext::readStrictLong);
}
void lenientLongSlowest(benchmark::State& state) {
    slowestOf(state, valuetext::readLenientLong);
}
void strictByteSlowest(benchmark::State& state) {
    slowestOf(state, valuetext::readStrictByte);
}
void lenientByteSlowest(benchmark::State& state) {
    slowestOf(state, valuetext::readLenientByte);
}

void strictByte(benchmark::State& state) {
    readEach(state, wholeTexts, valuetext::readStrictByte);
}
void lenientByte(benchmark::State& state) {
    readEach(state, wholeTexts, valuetext::readLenientByte);
}
void fromCharsByte(benchmark::State& state) {
    readEach(state, wholeTexts, [](std::string_view text) {
        std::uint8_t value = 0;
        fromChars(text, value);
        return value;
    });
}

void decimal(benchmark::State& state) {
    writeEach(state, valuetext::decimalText);
}
void toCharsDecimal(benchmark::State& state) {
    writeEach(state, [](std::int32_t value) { return toChars(value, 10); });
}
void hex(benchmark::State& state) {
    writeEach(state, valuetext::hexText);
}
void toCharsHex(benchmark::State& state) {
    writeEach(state,
              [](std::int32_t value) { return toChars(static_cast<std::uint32_t>(value), 16); });
}
void twoDigitHex(benchmark::State& state) {
    writeEach(state, [](std::int32_t value) {
        return valuetext::twoDigitHexText(static_cast<std::uint8_t>(value));
    });
}
void toCharsTwoDigitHex(benchmark::State& state) {
    writeEach(state,
              [](std::int32_t value) { return toChars(static_cast<std::uint8_t>(value), 16); });
}
void eightDigitHex(benchmark::State& state) {
    writeEach(state, valuetext::eightDigitHexText);
}
void toCharsEightDigitHex(benchmark::State& state) {
    writeEach(state,
              [](std::int32_t value) { return toChars(static_cast<std::uint32_t>(value), 16); });
}

} // namespace

BENCHMARK(strictWhole)->Name("read/strict_long/whole");
BENCHMARK(lenientWhole)->Name("read/lenient_long/whole");
BENCHMARK(fromCharsWhole)->Name("read/from_chars_int32/whole");
BENCHMARK(strictByte)->Name("read/strict_byte/whole");
BENCHMARK(lenientByte)->Name("read/lenient_byte/whole");
BENCHMARK(fromCharsByte)->Name("read/from_chars_uint8/whole");
BENCHMARK(strictOther)->Name("read/strict_long/other");
BENCHMARK(lenientOther)->Name("read/lenient_long/other");
BENCHMARK(fromCharsOther)->Name("read/from_chars_double/other");
BENCHMARK(strictLongSlowest)->Name("read/strict_long/slowest_of_40");
BENCHMARK(lenientLongSlowest)->Name("read/lenient_long/slowest_of_40");
BENCHMARK(strictByteSlowest)->Name("read/strict_byte/slowest_of_40");
BENCHMARK(lenientByteSlowest)->Name("read/lenient_byte/slowest_of_40");
BENCHMARK(decimal)->Name("text/decimal");
BENCHMARK(toCharsDecimal)->Name("text/to_chars_decimal");
BENCHMARK(hex)->Name("text/hex");
BENCHMARK(toCharsHex)->Name("text/to_chars_hex");
BENCHMARK(twoDigitHex)->Name("text/two_digit_hex");
BENCHMARK(toCharsTwoDigitHex)->Name("text/to_chars_hex_byte");
BENCHMARK(eightDigitHex)->Name("text/eight_digit_hex");
BENCHMARK(toCharsEightDigitHex)->Name("text/to_chars_hex_eight");

BENCHMARK_MAIN();
