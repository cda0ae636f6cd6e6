/*
 * Reads values out of one JSON object, checking the kind of each before converting it. The typed
 * accessors go through at, which refuses a missing key, and get the exception for a wrong kind
 * from wrong, which builds it and leaves the throwing to them. The JSON is held by reference, so
 * the document must outlive the object.
 */
#include "JsonObject.h"

#include "Contract.h"

#include <utility>

namespace check {

JsonObject::JsonObject(const ReadJson& json, std::string where)
    : json_(json), where_(std::move(where)) {
    // Asked here because contains on a list or a number is simply false: the accessors would then
    // complain of a missing key.
    if (!json_.is_object()) {
        throw Unreadable(where_ + " is not a JSON object");
    }
}

const ReadJson& JsonObject::at(const char* name) const {
    if (!json_.contains(name)) {
        throw Unreadable(where_ + " has no \"" + name + "\"");
    }
    return json_.at(name);
}

const ReadJson& JsonObject::array(const char* name) const {
    const ReadJson& value = at(name);
    if (!value.is_array()) {
        throw wrong(name, "a list");
    }
    return value;
}

std::uint64_t JsonObject::count(const char* name) const {
    const ReadJson& value = at(name);
    if (!value.is_number_unsigned()) {
        throw wrong(name, "a count");
    }
    return value.get<std::uint64_t>();
}

std::int32_t JsonObject::whole(const char* name) const {
    const ReadJson& value = at(name);
    if (!value.is_number_integer() || value.get<std::int64_t>() < minLong ||
        value.get<std::int64_t>() > maxLong) {
        throw wrong(name, "a Long");
    }
    return static_cast<std::int32_t>(value.get<std::int64_t>());
}

std::uint32_t JsonObject::raw(const char* name) const {
    const ReadJson& value = at(name);
    // A number that is not negative is taken as the bits themselves, anything else goes through
    // whole: 4294967295 and -1 both read as 0xFFFFFFFF.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFU) {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    return bits(whole(name));
}

double JsonObject::real(const char* name) const {
    const ReadJson& value = at(name);
    if (!value.is_number()) {
        throw wrong(name, "a number");
    }
    return value.get<double>();
}

bool JsonObject::flag(const char* name) const {
    const ReadJson& value = at(name);
    if (!value.is_boolean()) {
        throw wrong(name, "true or false");
    }
    return value.get<bool>();
}

std::string JsonObject::text(const char* name) const {
    const ReadJson& value = at(name);
    if (!value.is_string()) {
        throw wrong(name, "a text");
    }
    return value.get<std::string>();
}

std::array<std::uint32_t, 4> JsonObject::arguments(const char* name) const {
    const ReadJson& value = array(name);
    std::array<std::uint32_t, 4> arguments{};
    // The size is settled before the loop indexes the list. Unlike raw, this takes no negative
    // number: an argument is written unsigned.
    if (value.size() != arguments.size()) {
        throw wrong(name, "four arguments");
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!value[i].is_number_unsigned() || value[i].get<std::uint64_t>() > 0xFFFFFFFFU) {
            throw wrong(name, "four arguments");
        }
        arguments[i] = static_cast<std::uint32_t>(value[i].get<std::uint64_t>());
    }
    return arguments;
}

Unreadable JsonObject::wrong(const char* name, const char* kind) const {
    return Unreadable(where_ + " has a \"" + name + "\" that is not " + kind);
}

} // namespace check
