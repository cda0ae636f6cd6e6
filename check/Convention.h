#pragma once

// How a library function treats the stack, on 32-bit Windows, where a function built __cdecl
// (the caller removes the arguments) instead of __stdcall (the function removes them) shifts
// its caller's stack at every call, which then crashes or computes nonsense far from the call.

#include "Contract.h"

#include <cstdint>
#include <string>

namespace check {

// The bytes of arguments that the function left on the stack when called once with zeros,
// as the callers call it (a Byte in a 32-bit place): 0 for a __stdcall function, all of them
// for a __cdecl one. Always 0 where there is one convention (everywhere but 32-bit x86).
std::int32_t argumentBytesLeft(Function function, void* address) noexcept;

// "Byte0 is built __cdecl: it left its 4 bytes of arguments on the stack, ...", for a
// function that left `left` bytes (not 0).
std::string conventionNote(Function function, std::int32_t left);

} // namespace check
