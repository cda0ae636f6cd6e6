#include "PlatformLibrary.h"
#include "SystemMessageWindows.h"
#include "Utf16Windows.h"

#include <algorithm>
#include <windows.h>

namespace platform {

namespace {

// The loader's own boxes (a damaged file, a missing dependency) stay closed: the refusal comes
// back here as an error.
Opened load(const std::string& fileName, DWORD flags) {
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = LoadLibraryExW(wide(fileName).c_str(), nullptr, flags);
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr) {
        return {nullptr, systemMessage(error)};
    }
    return {module, {}};
}

} // namespace

std::string libraryFileName(std::string_view name) {
    // The extension in the case of the name: quarnel.dll, TLBINF32.DLL.
    const auto has = [name](char from, char to) {
        return std::any_of(name.begin(), name.end(), [=](char c) { return c >= from && c <= to; });
    };
    const bool upperCase = has('A', 'Z') && !has('a', 'z');
    return std::string(name) + (upperCase ? ".DLL" : ".dll");
}

Opened openLibrary(const std::string& fileName) {
    // The safe search order: the program's folder and the system's, never the current one nor
    // PATH.
    return load(fileName, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

Opened openLibraryApart(const std::string& path) {
    // Given a full path, the loader maps that file even when a module of the same name is
    // loaded already.
    return load(path, LOAD_WITH_ALTERED_SEARCH_PATH);
}

Found findFunction(LibraryHandle library, const char* exportName) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), exportName);
    if (address == nullptr) {
        return {nullptr, systemMessage(GetLastError())};
    }
    // Called, a data object's bytes would run as code: an export must lie in executable memory.
    MEMORY_BASIC_INFORMATION memory{};
    constexpr DWORD executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const bool known = VirtualQuery(reinterpret_cast<const void*>(address), &memory,
                                    sizeof memory) == sizeof memory;
    if (!known || memory.State != MEM_COMMIT || (memory.Protect & executable) == 0) {
        const bool inImage = known && memory.Type == MEM_IMAGE;
        return {nullptr, notAFunction(exportName, library,
                                      inImage ? "a data object" : "outside executable memory")};
    }
    return {reinterpret_cast<void*>(address), {}};
}

std::string libraryPath(LibraryHandle library) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(library), path.data(),
                                            static_cast<DWORD>(path.size()));
    return utf8({path.data(), length});
}

// The DLL search has no variable of its own that passes over files the way LD_LIBRARY_PATH does.
const char* searchPathVariable() noexcept {
    return nullptr;
}

std::string_view searchPathSeparators() noexcept {
    return {};
}

Refusal libraryFileRefusal(const std::string& /*path*/) {
    return {};
}

} // namespace platform
