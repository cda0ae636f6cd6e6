#pragma once

#include "PlatformLibrary.h"

#include <optional>
#include <string>

// An outside library known by its bare name, loaded at the first request for one of its
// functions and kept loaded until the program ends.
class OutsideLibrary {
public:
    constexpr explicit OutsideLibrary(const char* name) noexcept : name_(name) {}
    OutsideLibrary(const OutsideLibrary&) = delete;
    OutsideLibrary& operator=(const OutsideLibrary&) = delete;

    // The loaded file as reports show it: its path sanitized, or its file name; empty before
    // the load.
    const char* shownPath() const noexcept { return shownPath_ ? shownPath_->c_str() : ""; }

    // The address of an exported function, loading the library first if need be.
    // Throws Failure when the library cannot be loaded or has no such function. At the load,
    // says on standard error which file answered (and which were passed over).
    void* function(const char* exportName);

    // Called in a handler of the exception that escaped `exportName`: throws the Failure that
    // reports it.
    [[noreturn, gnu::cold]] void throwEscaped(const char* exportName) const;

private:
    // The same for an exception from the library's initialisers during its load, begun in
    // `folder`.
    [[noreturn, gnu::cold]] static void throwEscapedFromLoad(const std::string& fileName,
                                                             const std::string& folder);

    const char* name_;
    platform::LibraryHandle handle_ = nullptr;
    // Optional rather than an empty string, so that the records stay constant-initialised
    // with every compiler's standard library.
    std::optional<std::string> shownPath_;
};
