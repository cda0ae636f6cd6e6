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

// Unloads a library that openLibrary or openLibraryApart loaded, running its code for that
// (DLL_PROCESS_DETACH on Windows, its destructors): for a process that tests how a library
// bears being unloaded, as a program that ends would unload it.
void closeLibrary(LibraryHandle library) noexcept;

struct Found {
    void* address = nullptr;
    std::string error;
    // Where more is known than that the name is not exported: why the function cannot be taken
    // ("Byte0 ... is a data object, not a function"), or the name under which it is ("Byte0 is
    // exported only under its decorated name _Byte0@4: ..."). Empty otherwise.
    std::string note;
};

// The address of an exported function. A symbol that is no function (a data object, a
// thread-local variable, an address outside the executable memory of the process) is refused
// like a missing one, with the reason, e.g. "Byte0 in /lib/libquarnel.so is a data object, not
// a function"; nothing at the address is run. On Windows a function that its compiler exported
// only under a name of its own making (_Byte0@4, a C++ name) is found missing, with a note of
// that name and of how to export the plain one.
Found findFunction(LibraryHandle library, const char* exportName);

// The full path of the file that the loader actually loaded for this handle, taken from the
// loaded module itself (on Linux the file the kernel mapped, on Windows the module's file
// name), so that it holds whatever folder the process has moved to since; without "." or ".."
// parts. Empty when the platform cannot tell.
std::string libraryPath(LibraryHandle library);

// The environment variable whose folders the loader searches first for a library given by
// name ("LD_LIBRARY_PATH"), and the characters that separate its entries (the GNU loader takes
// ";" as well as ":"); null and empty where there is none.
const char* searchPathVariable() noexcept;
std::string_view searchPathSeparators() noexcept;

// Why the loader would refuse this file as a library of this process, judged from its header
// alone, read without mapping or running any of it, and whether its search would then go on to
// the next folder. On Linux, from its ELF header (class, data encoding, machine, type): the GNU
// loader goes on past a file it cannot find or may not read and one of another class or
// machine (e.g. "wrong ELF class: ELFCLASS32"); at any other file that it cannot take (a text
// file, a cut header, an executable, a folder) it fails the whole load. On Windows, from its PE
// header's machine, e.g. "a 32-bit (x86) DLL: use the 32-bit quarnel-check.exe" (the name of
// this program). The reason is empty when the header looks right, or where the platform has no
// such check.
struct Refusal {
    std::string reason;
    bool searchGoesOn = false;
};
Refusal libraryFileRefusal(const std::string& path);

// The one wording of findFunction's refusal of a symbol that is no function, given what it is.
inline std::string notAFunction(const char* exportName, LibraryHandle library,
                                std::string_view what) {
    const std::string path = libraryPath(library);
    return std::string(exportName) + " in " + (path.empty() ? "the library" : path) + " is " +
           std::string(what) + ", not a function";
}

} // namespace platform
