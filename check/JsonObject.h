#pragma once

// One JSON object of a report being read back, strictly: each value is checked for the kind
// that a report holds there, and what is wrong is said of the part of the document it is in.

#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace check {

// A document as it is read: its objects' keys in any order.
using ReadJson = nlohmann::json;

// What is wrong with the document, said of its part named at the start ("its row of Byte2 has
// no \"calls\"").
class Unreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each accessor throws Unreadable for a value that is missing or of another kind.
class JsonObject {
public:
    JsonObject(const ReadJson& json, std::string where);

    const std::string& where() const noexcept { return where_; }
    bool has(const char* name) const { return json_.contains(name); }

    const ReadJson& at(const char* name) const;
    const ReadJson& array(const char* name) const;
    std::uint64_t count(const char* name) const;
    std::int32_t whole(const char* name) const; // a Long
    // 32 bits, written as a Long or as a number from 0 to 2^32 - 1.
    std::uint32_t raw(const char* name) const;
    double real(const char* name) const;
    bool flag(const char* name) const;
    std::string text(const char* name) const;
    std::array<std::uint32_t, 4> arguments(const char* name) const;

private:
    static constexpr std::int64_t minLong = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int64_t maxLong = std::numeric_limits<std::int32_t>::max();

    Unreadable wrong(const char* name, const char* kind) const;

    const ReadJson& json_;
    std::string where_;
};

} // namespace check
