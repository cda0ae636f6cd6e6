/*
 * Reports mismatches between a result and its expected value on stderr and aborts, and makes
 * allocations abort while a NoAllocation lives. The guard only sets a per-thread flag; the
 * sanitizer's malloc hook, installed once during static initialisation, tests it on each
 * allocation.
 */
#include "Expect.h"

#include <cstdio>
#include <cstdlib>
#include <sanitizer/allocator_interface.h>

namespace fuzzcheck {

namespace {

// Kept per thread, so allocations on other threads are not affected by a guard here.
thread_local bool forbidden = false;

// Every byte shown as it is when printable, else as \xNN, so that the input can be pasted
// into a unit test.
void printEscaped(std::string_view text) {
    std::fputc('"', stderr);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Quotes and backslashes are escaped too, since they would end or alter the pasted
        // literal.
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            std::fputc(c, stderr);
        } else {
            std::fprintf(stderr, "\\x%02X", byte);
        }
    }
    std::fputc('"', stderr);
}

void onAllocation(const volatile void* /*pointer*/, std::size_t size) {
    if (forbidden) {
        // Cleared first, because printing may itself allocate and would enter this hook again.
        forbidden = false;
        std::fprintf(stderr, "an allocation of %zu bytes inside a reading or a text\n", size);
        std::abort();
    }
}

void onFree(const volatile void* /*pointer*/) {}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree);

void printSeen(Seen seen) {
    switch (seen.error) {
    case valuetext::ReadError::none:
        std::fprintf(stderr, "%lld", seen.value);
        return;
    case valuetext::ReadError::notANumber:
        std::fputs("not a number", stderr);
        break;
    case valuetext::ReadError::outOfRange:
        std::fputs("out of range", stderr);
        break;
    }
    // A value beside an error is printed when not 0, since expectSame compares values even when
    // the errors agree; without it both sides could print alike.
    if (seen.value != 0) {
        std::fprintf(stderr, " with value %lld", seen.value);
    }
}

} // namespace

void expectSame(const char* what, std::string_view input, Seen got, Seen expected) {
    if (got.error == expected.error && got.value == expected.value) {
        return;
    }
    std::fprintf(stderr, "%s of ", what);
    printEscaped(input);
    std::fputs(": got ", stderr);
    printSeen(got);
    std::fputs(", expected ", stderr);
    printSeen(expected);
    std::fputc('\n', stderr);
    std::abort();
}

void expectText(const char* what, std::string_view input, std::string_view got,
                std::string_view expected) {
    if (got == expected) {
        return;
    }
    std::fprintf(stderr, "%s of ", what);
    printEscaped(input);
    std::fputs(": got ", stderr);
    printEscaped(got);
    std::fputs(", expected ", stderr);
    printEscaped(expected);
    std::fputc('\n', stderr);
    std::abort();
}

NoAllocation::NoAllocation() noexcept {
    // The installer returns 0 on failure, and without hooks the check would pass unnoticed.
    if (hooksInstalled == 0) {
        std::fputs("the allocation hooks could not be installed\n", stderr);
        std::abort();
    }
    forbidden = true;
}

NoAllocation::~NoAllocation() {
    // Guards do not nest: the end of an inner one lifts the ban for the outer one too.
    forbidden = false;
}

} // namespace fuzzcheck
