#include "Sanitize.h"

#include <cstddef>

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 1; // bytes taken: the whole sequence, or its maximal ill-formed part
    bool wellFormed = false;
};

constexpr bool inRange(unsigned char byte, unsigned char low, unsigned char high) noexcept {
    return byte >= low && byte <= high;
}

// Decodes the sequence at the start of `text` (not empty), by the table of well-formed UTF-8
// byte sequences: the second byte's range depends on the first, to keep out overlong forms,
// surrogates and code points above U+10FFFF.
Decoded decode(std::string_view text) noexcept {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80U) {
        return {lead, 1, true};
    }
    std::size_t needed = 0;
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    char32_t value = 0;
    if (inRange(lead, 0xC2U, 0xDFU)) {
        needed = 1;
        value = lead & 0x1FU;
    } else if (inRange(lead, 0xE0U, 0xEFU)) {
        needed = 2;
        value = lead & 0x0FU;
        low = lead == 0xE0U ? 0xA0U : 0x80U;
        high = lead == 0xEDU ? 0x9FU : 0xBFU;
    } else if (inRange(lead, 0xF0U, 0xF4U)) {
        needed = 3;
        value = lead & 0x07U;
        low = lead == 0xF0U ? 0x90U : 0x80U;
        high = lead == 0xF4U ? 0x8FU : 0xBFU;
    } else {
        return {}; // a continuation byte, C0, C1 or F5 to FF: cannot begin a sequence
    }
    std::size_t length = 1;
    for (; length <= needed; ++length) {
        if (length >= text.size()) {
            return {0, length, false};
        }
        const auto next = static_cast<unsigned char>(text[length]);
        if (!inRange(next, low, high)) {
            return {0, length, false};
        }
        value = (value << 6U) | (next & 0x3FU);
        low = 0x80U;
        high = 0xBFU;
    }
    return {value, length, true};
}

// Whether a well-formed code point is one that sanitize() replaces.
bool isReplacedCodePoint(char32_t codePoint) noexcept {
    return codePoint < 0x20U || (codePoint >= 0x7FU && codePoint <= 0x9FU) ||
           codePoint == 0x061CU || codePoint == 0x200EU || codePoint == 0x200FU ||
           (codePoint >= 0x202AU && codePoint <= 0x202EU) ||
           (codePoint >= 0x2066U && codePoint <= 0x2069U) || codePoint == 0x2028U ||
           codePoint == 0x2029U;
}

// Calls `put` with each piece of the sanitized text, in order; stops when `put` says no.
template <typename Put> void eachPiece(std::string_view text, Put put) noexcept {
    while (!text.empty()) {
        const Decoded decoded = decode(text);
        const bool kept = decoded.wellFormed && !isReplacedCodePoint(decoded.codePoint);
        if (!put(kept ? text.substr(0, decoded.length) : replacement)) {
            return;
        }
        text.remove_prefix(decoded.length);
    }
}

} // namespace

std::string sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    eachPiece(text, [&out](std::string_view piece) {
        out.append(piece);
        return true;
    });
    return out;
}

std::size_t sanitizeInto(std::string_view text, std::span<char> out) noexcept {
    std::size_t written = 0;
    eachPiece(text, [&](std::string_view piece) noexcept {
        if (piece.size() > out.size() - written) {
            return false;
        }
        for (const char byte : piece) {
            out[written++] = byte;
        }
        return true;
    });
    return written;
}
