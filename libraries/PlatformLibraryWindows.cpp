#include "PlatformLibrary.h"
#include "SystemMessageWindows.h"
#include "Utf16Windows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <windows.h>

namespace platform {

namespace {

// This program's file name, "quarnel-check.exe", and its folder.
std::wstring programPath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring programFolder() {
    const std::wstring path = programPath();
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

bool isAbsolute(const std::wstring& path) {
    return std::filesystem::path(path).is_absolute();
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file that the loader was asked to take: the path given, or the name in the program's
// folder, the first place that the search looks; empty when there is none.
std::wstring askedFile(const std::string& fileName) {
    const std::wstring file = wide(fileName);
    const std::wstring path = isAbsolute(file) ? file : programFolder() + file;
    return isFile(path) ? path : std::wstring();
}

// The machine that this program is built for, from its own header.
WORD ownMachine() {
    const auto* base = reinterpret_cast<const std::byte*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew)->FileHeader.Machine;
}

std::string machineName(WORD machine) {
    switch (machine) {
    case IMAGE_FILE_MACHINE_I386:
        return "32-bit (x86)";
    case IMAGE_FILE_MACHINE_AMD64:
        return "64-bit (x64)";
    case IMAGE_FILE_MACHINE_ARM64:
        return "ARM64";
    case IMAGE_FILE_MACHINE_ARMNT:
        return "32-bit ARM";
    default:
        break;
    }
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%04X", static_cast<unsigned>(machine));
    return "machine " + std::string(text.data());
}

bool readAt(HANDLE file, std::uint32_t offset, void* to, DWORD size) {
    OVERLAPPED at{};
    at.Offset = offset;
    DWORD got = 0;
    return ReadFile(file, to, size, &got, &at) != 0 && got == size;
}

// Why the loader refused a file that is there, in words that say what to do where there are
// such: the wrong machine, a DLL that it needs missing; else the system's message, whose
// "%1" (error 193, "%1 is not a valid Win32 application.") stands for the file.
std::string refusal(const std::string& fileName, DWORD error) {
    const std::wstring file = askedFile(fileName);
    if (!file.empty()) {
        if (std::string reason = libraryFileRefusal(utf8(file)).reason; !reason.empty()) {
            return reason;
        }
        if (error == ERROR_MOD_NOT_FOUND) {
            return "a DLL that it needs is missing (error " + std::to_string(error) + ")";
        }
    }
    std::string message = systemMessage(error);
    if (const std::size_t insert = message.find("%1"); insert != std::string::npos) {
        message.replace(insert, 2, "the file");
    }
    return message;
}

// The loader's own boxes (a damaged file, a missing dependency) stay closed: the refusal comes
// back here as an error.
Opened load(const std::string& fileName, DWORD flags) {
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = LoadLibraryExW(wide(fileName).c_str(), nullptr, flags);
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr) {
        return {nullptr, refusal(fileName, error)};
    }
    return {module, {}};
}

// The safe search for what a library needs, and for a library given by name: the program's
// folder and the system's, never the current folder nor PATH; a library given by its path
// finds what it needs in its own folder first, as it does where it is built and shipped.
DWORD searchFlags(const std::string& fileName) {
    return isAbsolute(wide(fileName))
               ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
               : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
}

// "Byte0@4" or "_Byte0@4", as compilers name a stdcall function (MinGW's and Microsoft's).
bool isDecorated(std::string_view exported, std::string_view name) {
    if (exported.starts_with('_')) {
        exported.remove_prefix(1);
    }
    if (!exported.starts_with(name) || exported.size() < name.size() + 2 ||
        exported[name.size()] != '@') {
        return false;
    }
    const std::string_view bytes = exported.substr(name.size() + 1);
    return bytes.find_first_not_of("0123456789") == std::string_view::npos;
}

// "?Byte0@@YGEH@Z" (Microsoft's) or "_Z5Byte0i" (the Itanium ABI's, GCC's and Clang's).
bool isCxxName(std::string_view exported, std::string_view name) {
    const std::string itanium = "_Z" + std::to_string(name.size()) + std::string(name);
    return exported.starts_with("?" + std::string(name) + "@@") || exported.starts_with(itanium);
}

// The name under which a library exports a function that it does not export under `name`,
// read from its export table in memory, where the loader mapped it: how to export the plain
// name, or empty.
std::string otherNameNote(HMODULE module, std::string_view name) {
    const auto* base = reinterpret_cast<const std::byte*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& table =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (table.VirtualAddress == 0 || table.Size == 0) {
        return {};
    }
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + table.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const std::string plain(name);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        const std::string_view exported = reinterpret_cast<const char*>(base + names[i]);
        if (isDecorated(exported, name)) {
            return plain + " is exported only under its decorated name " + std::string(exported) +
                   ": export it under its plain name too, with a .def file (EXPORTS " + plain + ")";
        }
        if (isCxxName(exported, name)) {
            return plain + " is exported only under its C++ name " + std::string(exported) +
                   ": declare it extern \"C\"";
        }
    }
    return {};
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
    return load(fileName, searchFlags(fileName));
}

Opened openLibraryApart(const std::string& path) {
    // Given a full path, the loader maps that file even when a module of the same name is
    // loaded already.
    return load(path, searchFlags(path));
}

void closeLibrary(LibraryHandle library) noexcept {
    FreeLibrary(static_cast<HMODULE>(library));
}

Found findFunction(LibraryHandle library, const char* exportName) {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), exportName);
    if (address == nullptr) {
        std::string error = systemMessage(GetLastError());
        return {nullptr, std::move(error),
                otherNameNote(static_cast<HMODULE>(library), exportName)};
    }
    // Called, a data object's bytes would run as code: an export must lie in executable memory.
    MEMORY_BASIC_INFORMATION memory{};
    constexpr DWORD executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const bool known = VirtualQuery(reinterpret_cast<const void*>(address), &memory,
                                    sizeof memory) == sizeof memory;
    if (!known || memory.State != MEM_COMMIT || (memory.Protect & executable) == 0) {
        const bool inImage = known && memory.Type == MEM_IMAGE;
        std::string refusal = notAFunction(exportName, library,
                                           inImage ? "a data object" : "outside executable memory");
        return {nullptr, refusal, refusal};
    }
    return {reinterpret_cast<void*>(address), {}, {}};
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

Refusal libraryFileRefusal(const std::string& path) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {"cannot be opened: " + systemMessage(GetLastError())};
    }
    IMAGE_DOS_HEADER dos{};
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    const bool isImage =
        readAt(file, 0, &dos, sizeof dos) && dos.e_magic == IMAGE_DOS_SIGNATURE &&
        dos.e_lfanew > 0 &&
        readAt(file, static_cast<std::uint32_t>(dos.e_lfanew), &signature, sizeof signature) &&
        signature == IMAGE_NT_SIGNATURE &&
        readAt(file, static_cast<std::uint32_t>(dos.e_lfanew) + sizeof signature, &header,
               sizeof header);
    CloseHandle(file);
    if (!isImage) {
        return {"not a DLL: it has no Windows executable header"};
    }
    const WORD own = ownMachine();
    if (header.Machine == own) {
        return {};
    }
    // A build for the other of the two machines that Windows runs side by side.
    const bool x86 = header.Machine == IMAGE_FILE_MACHINE_I386;
    if ((x86 && own == IMAGE_FILE_MACHINE_AMD64) ||
        (header.Machine == IMAGE_FILE_MACHINE_AMD64 && own == IMAGE_FILE_MACHINE_I386)) {
        const std::wstring program = programPath();
        const std::wstring_view name =
            std::wstring_view(program).substr(program.find_last_of(L'\\') + 1);
        return {"a " + machineName(header.Machine) + " DLL: use the " + (x86 ? "32" : "64") +
                "-bit " + utf8(name)};
    }
    return {"a DLL for " + machineName(header.Machine) + ", which this " + machineName(own) +
            " program cannot load"};
}

} // namespace platform
