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
    // The file the loader loaded, once loaded; empty before, or where the platform cannot tell.
    const std::string& path() const noexcept { return path_; }

    // The address of an exported function, loading the library first if need be.
    // Throws Failure when the library cannot be loaded or has no such function. At the load,
    // says on standard error which file answered (and which were passed over).
    void* function(const char* exportName);

private:
    const char* name_;
    platform::LibraryHandle handle_ = nullptr;
    std::string path_;
};
