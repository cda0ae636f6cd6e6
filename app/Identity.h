#pragma once

// The program's name as its boxes and its version record show it.
namespace identity {

inline constexpr char applicationTitle[] = "quarnel_test";
inline constexpr char version[] = "1.00";

} // namespace identity
