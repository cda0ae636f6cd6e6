#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Untrusted text (what the user typed or pasted, a path, a loader's message, a library's
// exception text) made fit to show in a report or to write to a terminal.
//
// The result is always valid UTF-8. Each of the following becomes U+FFFD (REPLACEMENT
// CHARACTER, "\xEF\xBF\xBD"):
//   - every maximal ill-formed subsequence of UTF-8 (a stray continuation byte, a truncated
//     sequence, an overlong form, a surrogate, anything above U+10FFFF), as one U+FFFD each;
//   - the C0 controls U+0000 to U+001F (tab and newline too) and DEL U+007F;
//   - the C1 controls U+0080 to U+009F (U+009B is a terminal's one-character escape);
//   - the bidirectional controls U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069,
//     which would reorder the rest of a line;
//   - the line and paragraph separators U+2028 and U+2029.
// Everything else passes unchanged, byte for byte.
//
//   "12abc"                 -> "12abc"
//   "1\t2\n3"               -> "1\uFFFD2\uFFFD3"
//   "\x1B[31mred"           -> "\uFFFD[31mred"            (no live terminal colour)
//   "abc\u202Edef"          -> "abc\uFFFDdef"             (no reversed rest of line)
//   "caf\xC3\xA9"           -> "caf\xC3\xA9"              ("café" stays)
//   "\xC3"                  -> "\uFFFD"                   (truncated sequence)
//   "\xE2\x82"              -> "\uFFFD"                   (one maximal subpart, one U+FFFD)
//   "\xC0\xAF"              -> "\uFFFD\uFFFD"             (overlong: neither byte can begin)
//   "\xED\xA0\x80"          -> "\uFFFD\uFFFD\uFFFD"       (a surrogate)
//   "\xC2\x9B"              -> "\uFFFD"                   (C1 control U+009B)
std::string sanitize(std::string_view text);

// The same rule without allocating, for a signal handler: writes the sanitized text into `out`,
// as much as fits without cutting a character, and returns the number of bytes written.
std::size_t sanitizeInto(std::string_view text, std::span<char> out) noexcept;
