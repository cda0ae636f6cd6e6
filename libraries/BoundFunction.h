#pragma once

#include "OutsideAbi.h"
#include "OutsideLibrary.h"
#include "RunningCall.h"

template <typename Signature> class BoundFunction;

// The binding record of one outside function: its library, its export name and, from its
// first call on, its address. After that first call a call costs one test, a few plain stores
// of what is running (RunningCall.h) and one indirect call: no lookup, no lock, no allocation.
template <typename Result, typename... Args> class BoundFunction<Result(Args...)> {
public:
    using Pointer = Result(OUTSIDE_CALL*)(Args...);

    constexpr BoundFunction(OutsideLibrary& library, const char* exportName) noexcept
        : library_(library), exportName_(exportName) {}
    BoundFunction(const BoundFunction&) = delete;
    BoundFunction& operator=(const BoundFunction&) = delete;

    // Throws Failure at the first call if the function cannot be bound, and whenever an
    // exception escapes the function.
    Result operator()(Args... args) {
        if (address_ == nullptr) [[unlikely]] {
            bind();
        }
        const outside::RunningCallRecord running(exportName_, library_.shownPath(), args...);
        try {
            return address_(args...);
        } catch (...) {
            library_.throwEscaped(exportName_);
        }
    }

private:
    [[gnu::noinline, gnu::cold]] void bind() {
        address_ = reinterpret_cast<Pointer>(library_.function(exportName_));
    }

    OutsideLibrary& library_;
    const char* exportName_;
    Pointer address_ = nullptr;
};
