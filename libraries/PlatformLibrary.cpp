/*
 * Loads a library by file name, looks up its exports and reports the path it came from, through
 * LoadLibrary on Windows and dlopen elsewhere. The handle from openLibrary feeds findFunction and
 * libraryPath. A failed load or lookup returns null with text from loaderMessage, which reads the
 * loader's last error and so must run before another call replaces it.
 */
#include "PlatformLibrary.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#ifdef __linux__
#include <link.h>
#endif
#endif

namespace platform {

namespace {

// The loader's own explanation of its last refusal, worded by the loader.
std::string loaderMessage() {
#ifdef _WIN32
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    // The system allocates the text and stores its address in buffer, hence the cast; LocalFree
    // releases it. On failure the length is 0 and only the number is reported.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string message = length != 0 ? std::string(buffer, length) : std::string();
    LocalFree(buffer);
    // System messages end in a line break, which would split the text from its number: code 126
    // ends in "(error 126)" on the same line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message + " (error " + std::to_string(code) + ")";
#else
    const char* message = dlerror();
    return message != nullptr ? message : "no reason given";
#endif
}

} // namespace

std::string libraryFileName(std::string_view name) {
#ifdef _WIN32
    return std::string(name) + ".dll";
#elif defined(__APPLE__)
    return "lib" + std::string(name) + ".dylib";
#else
    return "lib" + std::string(name) + ".so";
#endif
}

Opened openLibrary(const std::string& fileName) {
#ifdef _WIN32
    // The safe search order: the program's folder and the system's, never the current one.
    HMODULE module = LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {module, {}};
#else
    // RTLD_NOW: a library with unresolved symbols is refused here, not at some later call.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {handle, {}};
#endif
}

Found findFunction(LibraryHandle library, const char* exportName) {
#ifdef _WIN32
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), exportName);
    if (address == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {reinterpret_cast<void*>(address), {}};
#else
    // Clears any older error, so that a message read after a null dlsym belongs to this lookup.
    dlerror();
    void* address = dlsym(library, exportName);
    if (address == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {address, {}};
#endif
}

std::string libraryPath(LibraryHandle library) {
#ifdef _WIN32
    std::string path(32768, '\0');
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(library), path.data(),
                                            static_cast<DWORD>(path.size()));
    // Cuts the buffer to the characters written; a failed query returns 0 and leaves an empty
    // path.
    path.resize(length);
    return path;
#elif defined(__linux__)
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
        return {};
    }
    return map->l_name;
#else
    static_cast<void>(library);
    return {};
#endif
}

} // namespace platform
