#pragma once

#include "PlatformLibrary.h"

// An outside library known by its bare name, loaded at the first request for one of its
// functions and kept loaded until the program ends.
class OutsideLibrary {
public:
    constexpr explicit OutsideLibrary(const char* name) noexcept : name_(name) {}
    OutsideLibrary(const OutsideLibrary&) = delete;
    OutsideLibrary& operator=(const OutsideLibrary&) = delete;

    const char* name() const noexcept { return name_; }
    bool isLoaded() const noexcept { return handle_ != nullptr; }

    // The address of an exported function, loading the library first if need be.
    // Throws Failure when the library cannot be loaded or has no such function.
    void* function(const char* exportName);

private:
    const char* name_;
    platform::LibraryHandle handle_ = nullptr;
};
