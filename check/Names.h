#pragma once

// How the reports name the values of an enum: one table of each value with its name, looked
// up either way, so that what a report writes is what it reads back.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace check {

template <typename Enum> struct Named {
    Enum value;
    std::string_view name;
};

template <typename Enum, std::size_t N>
constexpr std::string_view nameIn(const std::array<Named<Enum>, N>& names, Enum value) noexcept {
    for (const Named<Enum>& named : names) {
        if (named.value == value) {
            return named.name;
        }
    }
    return {};
}

// Empty for a name that is none of the table's.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> valueIn(const std::array<Named<Enum>, N>& names,
                                      std::string_view name) noexcept {
    for (const Named<Enum>& named : names) {
        if (named.name == name) {
            return named.value;
        }
    }
    return std::nullopt;
}

} // namespace check
