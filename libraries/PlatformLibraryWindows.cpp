#include "PlatformLibrary.h"

#include <windows.h>

namespace platform {

namespace {

// The loader's own explanation of its last refusal, worded by the loader.
std::string loaderMessage() {
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string message = length != 0 ? std::string(buffer, length) : std::string();
    LocalFree(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message + " (error " + std::to_string(code) + ")";
}

} // namespace

std::string libraryFileName(std::string_view name) {
    return std::string(name) + ".dll";
}

Opened openLibrary(const std::string& fileName) {
    // The safe search order: the program's folder and the system's, never the current one.
    HMODULE module = LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {module, {}};
}

Opened openLibraryApart(const std::string& path) {
    // Given a full path, the loader maps that file even when a module of the same name is
    // loaded already.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {module, {}};
}

Found findFunction(LibraryHandle library, const char* exportName) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), exportName);
    if (address == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {reinterpret_cast<void*>(address), {}};
}

std::string libraryPath(LibraryHandle library) {
    std::string path(32768, '\0');
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(library), path.data(),
                                            static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// The DLL search has no variable of its own that passes over files the way LD_LIBRARY_PATH does.
const char* searchPathVariable() noexcept {
    return nullptr;
}

std::string_view searchPathSeparators() noexcept {
    return {};
}

std::string libraryFileRefusal(const std::string& /*path*/) {
    return {};
}

} // namespace platform
