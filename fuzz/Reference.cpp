#include "Reference.h"

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace reference {

namespace {

// The states of the number automaton; a state is accepting when the characters read so far
// make a whole number text.
enum State : std::uint8_t {
    start,        // blanks only so far
    signed_,      // a sign
    whole,        // digits                      (accepting)
    wholePoint,   // digits "."                  (accepting)
    barePoint,    // "." with no digit before it
    fraction,     // a "." and digits after it   (accepting)
    exponentMark, // a mantissa and "e"
    exponentSign, // a mantissa, "e" and a sign
    exponent,     // a mantissa, "e", digits     (accepting)
    dead,
    stateCount,
};

enum Class : std::uint8_t { blank, sign, digit, point, e, other, classCount };

Class classOf(char c) {
    switch (c) {
    case ' ':
    case '\t':
        return blank;
    case '+':
    case '-':
        return sign;
    case '.':
        return point;
    case 'e':
    case 'E':
        return e;
    default:
        return (c >= '0' && c <= '9') ? digit : other;
    }
}

using Row = std::array<State, classCount>;
// The next state by the class of the character: blank, sign, digit, point, e, other.
constexpr std::array<Row, stateCount> next{{
    /* start        */ {start, signed_, whole, barePoint, dead, dead},
    /* signed_      */ {dead, dead, whole, barePoint, dead, dead},
    /* whole        */ {dead, dead, whole, wholePoint, exponentMark, dead},
    /* wholePoint   */ {dead, dead, fraction, dead, exponentMark, dead},
    /* barePoint    */ {dead, dead, fraction, dead, dead, dead},
    /* fraction     */ {dead, dead, fraction, dead, exponentMark, dead},
    /* exponentMark */ {dead, exponentSign, exponent, dead, dead, dead},
    /* exponentSign */ {dead, dead, exponent, dead, dead, dead},
    /* exponent     */ {dead, dead, exponent, dead, dead, dead},
    /* dead         */ {dead, dead, dead, dead, dead, dead},
}};

constexpr bool accepting(State state) {
    return state == whole || state == wholePoint || state == fraction || state == exponent;
}

// Where the longest number at the start of the text lies, blanks before it left out.
struct Extent {
    std::size_t begin;
    std::size_t end;
};

std::optional<Extent> longestNumber(std::string_view text) {
    State state = start;
    std::size_t begin = 0;
    std::optional<Extent> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        state = next[state][classOf(text[i])];
        if (state == start) {
            begin = i + 1;
        } else if (state == dead) {
            break;
        } else if (accepting(state)) {
            found = Extent{begin, i + 1};
        }
    }
    return found;
}

bool onlyBlanks(std::string_view text) {
    for (const char c : text) {
        if (classOf(c) != blank) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void broken(const char* what, std::string_view number) {
    std::fprintf(stderr, "reference: %s for \"%.*s\"\n", what, static_cast<int>(number.size()),
                 number.data());
    std::abort();
}

// The nearest double of a number text that the automaton accepted.
double nearestDouble(std::string_view number) {
    const std::string copy(number);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        broken("strtod stopped early", number);
    }
    return value;
}

template <typename T> valuetext::Reading<T> rounded(double value) {
    if (std::fegetround() != FE_TONEAREST) {
        broken("rounding mode changed", "");
    }
    // Far outside every target's range, and where a double has no fraction left anyway.
    if (!(std::fabs(value) < 0x1p40)) {
        return {T{}, valuetext::ReadError::outOfRange};
    }
    const double whole = std::nearbyint(value);
    if (whole < static_cast<double>(std::numeric_limits<T>::min()) ||
        whole > static_cast<double>(std::numeric_limits<T>::max())) {
        return {T{}, valuetext::ReadError::outOfRange};
    }
    return {static_cast<T>(whole), valuetext::ReadError::none};
}

template <typename T> valuetext::Reading<T> strict(std::string_view text) {
    const std::optional<Extent> number = longestNumber(text);
    if (!number || !onlyBlanks(text.substr(number->end))) {
        return {T{}, valuetext::ReadError::notANumber};
    }
    return rounded<T>(nearestDouble(text.substr(number->begin, number->end - number->begin)));
}

template <typename T> valuetext::Reading<T> lenient(std::string_view text) {
    const std::optional<Extent> number = longestNumber(text);
    if (!number) {
        return {};
    }
    return rounded<T>(nearestDouble(text.substr(number->begin, number->end - number->begin)));
}

} // namespace

valuetext::Reading<std::int32_t> strictLong(std::string_view text) {
    return strict<std::int32_t>(text);
}
valuetext::Reading<std::uint8_t> strictByte(std::string_view text) {
    return strict<std::uint8_t>(text);
}
valuetext::Reading<std::int32_t> lenientLong(std::string_view text) {
    return lenient<std::int32_t>(text);
}
valuetext::Reading<std::uint8_t> lenientByte(std::string_view text) {
    return lenient<std::uint8_t>(text);
}

} // namespace reference
