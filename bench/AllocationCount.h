#pragma once

#include <cstdint>

// How many times operator new has been called in this process so far; linking
// AllocationCount.cpp replaces the global operator new to count.
std::int64_t allocationCount() noexcept;
