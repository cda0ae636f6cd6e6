#pragma once

#include <string>
#include <string_view>

// The operating system's loader behind a neutral interface: one file per platform
// (PlatformLibraryPosix.cpp, PlatformLibraryWindows.cpp) knows dlopen or LoadLibrary.
namespace platform {

using LibraryHandle = void*;

// The file name under which the platform's search finds a library given by its bare name:
// "quarnel" is "libquarnel.so" on Linux and "quarnel.dll" on Windows.
std::string libraryFileName(std::string_view name);

struct Opened {
    LibraryHandle handle = nullptr; // null when the loader refused
    std::string error;              // the loader's own message when it refused
};

// Loads through the platform's usual search; the library stays loaded until the process ends.
Opened openLibrary(const std::string& fileName);

// Loads a file by path where nothing loaded before can stand in for it: on Linux in a link-map
// namespace of its own, since two builds of one library share a file name and a soname and the
// loader would otherwise hand back the one it already has, or bind one build's calls of its
// own exports to the other's.
Opened openLibraryApart(const std::string& path);

struct Found {
    void* address = nullptr;
    std::string error;
};

Found findFunction(LibraryHandle library, const char* exportName);

// The full path of the file that the loader actually loaded for this handle, as the loader
// records it; empty when the platform cannot tell.
std::string libraryPath(LibraryHandle library);

} // namespace platform
