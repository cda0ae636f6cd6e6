#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {

std::int64_t count = 0;

} // namespace

std::int64_t allocationCount() noexcept {
    return count;
}

// The other forms of new and delete that the library provides end in these.
void* operator new(std::size_t size) {
    ++count;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
