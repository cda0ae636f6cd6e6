/*
 * Computes SHA-256 digests of bytes that may arrive in pieces, so a file is hashed without being
 * held whole in memory. update() gathers bytes into a 64-byte block and compress() folds each full
 * block into the eight state words. finishHex() sends the padding through the same update() and
 * then writes out the state, so it comes once, after the last data: a second call would hash the
 * padding too.
 */
#include "Sha256.h"

#include "FilePath.h"

#include <bit>
#include <fstream>
#include <vector>

namespace {

constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> initialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// Built by shifts, so the result depends on neither the host's byte order nor the alignment of p:
// bytes 01 02 03 04 give 0x01020304.
constexpr std::uint32_t bigEndianAt(const std::byte* p) noexcept {
    return (std::to_integer<std::uint32_t>(p[0]) << 24U) |
           (std::to_integer<std::uint32_t>(p[1]) << 16U) |
           (std::to_integer<std::uint32_t>(p[2]) << 8U) | std::to_integer<std::uint32_t>(p[3]);
}

} // namespace

Sha256::Sha256() noexcept : state_(initialState) {}

void Sha256::compress(const std::byte* block) noexcept {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) {
        w[i] = bigEndianAt(block + 4 * i);
    }
    // Each later word needs words up to 16 places back, so the block's own 16 come first: w[16] is
    // made from w[0], w[1], w[9] and w[14].
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3U);
        const std::uint32_t s1 =
            std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10U);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = state_;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + roundConstants[i] + w[i];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // Moved from h down to a, so that each word is read before it is overwritten; e takes the
        // old d before d changes.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < 8; ++i) {
        state_[i] += add[i];
    }
}

void Sha256::update(std::span<const std::byte> data) noexcept {
    length_ += data.size();
    for (const std::byte byte : data) {
        block_[blockSize_++] = byte;
        // Emptied as soon as it is full, so blockSize_ is 0 to 63 between calls and the index
        // above stays in range.
        if (blockSize_ == block_.size()) {
            compress(block_.data());
            blockSize_ = 0;
        }
    }
}

std::string Sha256::finishHex() noexcept {
    // Taken before the padding, which update() adds to length_ as well.
    const std::uint64_t lengthInBits = length_ * 8U;
    constexpr std::byte one{0x80};
    update(std::span(&one, 1));
    constexpr std::byte zero{0};
    // Leaves 8 bytes of the block for the length. With 3 bytes of data, the 0x80 and 52 zeros
    // reach 56; with 56 bytes, the zeros run through a block's end and fill a second one up to 56.
    while (blockSize_ != 56) {
        update(std::span(&zero, 1));
    }
    std::array<std::byte, 8> lengthBytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        lengthBytes[i] = static_cast<std::byte>(lengthInBits >> (56U - 8U * i));
    }
    update(lengthBytes);

    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (const std::uint32_t word : state_) {
        for (unsigned shift = 32; shift > 0;) {
            shift -= 4;
            hex.push_back(digits[(word >> shift) & 0xFU]);
        }
    }
    return hex;
}

std::string Sha256::ofText(std::string_view text) {
    Sha256 sha;
    sha.update(std::as_bytes(std::span(text.data(), text.size())));
    return sha.finishHex();
}

std::optional<std::string> Sha256::ofFile(const std::string& path) {
    std::ifstream file(platform::filePath(path), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    Sha256 sha;
    std::vector<char> buffer(1 << 16);
    // The last read usually comes up short and fails the stream, but gcount() still tells what
    // arrived: 70000 bytes are hashed as 65536 and then 4464.
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(file.gcount());
        sha.update(std::as_bytes(std::span(buffer.data(), got)));
    }
    // The end of the file also fails the stream, so bad() is what tells a read error from it; a
    // digest of part of the file is not returned.
    if (file.bad()) {
        return std::nullopt;
    }
    return sha.finishHex();
}
