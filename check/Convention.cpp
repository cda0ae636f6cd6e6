/*
 * Measures how many argument bytes a function leaves on the stack and words the finding. The count
 * of 4-byte places per function serves both the probe call and the message, so it must match the
 * real signatures.
 */
#include "Convention.h"

namespace check {

namespace {

std::int32_t argumentCount(Function function) noexcept {
    switch (function) {
    case Function::DwordFromBytes:
        return 4;
    case Function::ParseDword:
        return 3;
    default:
        return 1;
    }
}

#if defined(_WIN32) && defined(__i386__)

// Pushes `count` zeros, calls `function` and gives the bytes between the stack pointer before
// the pushes and after the call, putting the stack pointer back whatever the function did.
[[gnu::naked]] std::int32_t leftAfterCall(void* /*function*/, std::int32_t /*count*/) {
    // ebx holds the stack mark because a callee must preserve it, unlike eax and ecx. With four
    // zeros pushed, a callee that removes them gives 0 and one that leaves them gives 16. esp is
    // reset from ebx before the pops, which would otherwise read leftover arguments.
    asm volatile(R"(
        pushl %ebp
        movl %esp, %ebp
        pushl %ebx
        movl %esp, %ebx
        movl 12(%ebp), %ecx
    1:  testl %ecx, %ecx
        jz 2f
        pushl $0
        decl %ecx
        jmp 1b
    2:  call *8(%ebp)
        movl %ebx, %eax
        subl %esp, %eax
        movl %ebx, %esp
        popl %ebx
        popl %ebp
        ret
    )");
}

#endif

} // namespace

std::int32_t argumentBytesLeft(Function function, void* address) noexcept {
#if defined(_WIN32) && defined(__i386__)
    return leftAfterCall(address, argumentCount(function));
#else
    static_cast<void>(function);
    static_cast<void>(address);
    return 0;
#endif
}

std::string conventionNote(Function function, std::int32_t left) {
    const std::string name(functionName(function));
    const std::int32_t bytes = argumentCount(function) * 4;
    const std::string declare = ": declare it __stdcall (WINAPI), as its callers call it";
    if (left == bytes) {
        return name + " is built __cdecl: it left its " + std::to_string(bytes) +
               " bytes of arguments on the stack, which a 32-bit caller expects it to remove" +
               declare;
    }
    // A negative count means too much was removed: for ParseDword, -4 left reads as 16 bytes
    // removed, not 12.
    return name + " removed " + std::to_string(bytes - left) +
           " bytes of arguments from the stack, not the " + std::to_string(bytes) + " of its " +
           std::to_string(argumentCount(function)) + declare;
}

} // namespace check
