/*
 * Turns a Windows exception code into a short English name by a linear search through a constant
 * table. The search neither allocates nor locks, so the unhandled-exception filter in
 * FatalSignalWindows.cpp can use it while the heap may be broken. A code without an entry gives
 * null, and the filter's description then ends after the number.
 */
#pragma once

// What the system's exception codes that end a program are called.
#include <cstdint>

namespace platform {

struct ExceptionName {
    std::uint32_t code;
    // Points to a string literal, so it stays valid for the whole run and is never freed.
    const char* name;
};

inline constexpr ExceptionName exceptionNames[] = {
    {0xC0000005U, "access violation"},
    {0xC0000006U, "in-page error"},
    {0xC0000008U, "invalid handle"},
    {0xC000001DU, "illegal instruction"},
    {0xC0000025U, "noncontinuable exception"},
    {0xC0000026U, "invalid disposition"},
    {0xC000008CU, "array bounds exceeded"},
    {0xC000008DU, "floating-point denormal operand"},
    {0xC000008EU, "floating-point division by zero"},
    {0xC000008FU, "floating-point inexact result"},
    {0xC0000090U, "floating-point invalid operation"},
    {0xC0000091U, "floating-point overflow"},
    {0xC0000092U, "floating-point stack check"},
    {0xC0000093U, "floating-point underflow"},
    {0xC0000094U, "integer division by zero"},
    {0xC0000095U, "integer overflow"},
    {0xC0000096U, "privileged instruction"},
    {0xC00000FDU, "stack overflow"},
    {0xC0000374U, "heap corruption"},
    {0xC0000409U, "stack buffer overrun"},
    {0x80000001U, "guard page violation"},
    {0x80000002U, "datatype misalignment"},
    {0x80000003U, "breakpoint"},
    {0x80000004U, "single step"},
};

// The name of `code`, or null for a code not in the list.
constexpr const char* exceptionName(std::uint32_t code) noexcept {
    // Entries may stand in any order; of two with the same code, the first would win.
    for (const ExceptionName& known : exceptionNames) {
        if (known.code == code) {
            return known.name;
        }
    }
    return nullptr;
}

} // namespace platform
