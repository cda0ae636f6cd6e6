// Prints what Windows shows of each file given: its version record (the numbers and the
// strings of its properties' Details) and, for a program, the manifest it is started with. For
// the tests of our programs' and DLLs' identity (WindowsChecks.cmake).
#include "Utf16Windows.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

// Returns 1 only when the version record cannot be read; a record without the strings or a file
// without a manifest still gives 0.
int describe(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<std::byte> record(size);
    // A size of 0 stops the test here, so the second call never gets an empty buffer.
    if (size == 0 || GetFileVersionInfoW(file.c_str(), 0, size, record.data()) == 0) {
        std::printf("%s: no version record\n", platform::utf8(file).c_str());
        return 1;
    }
    void* value = nullptr;
    UINT length = 0;
    // The pointer returned in value points into record, so it is valid only while that vector
    // lives.
    if (VerQueryValueW(record.data(), L"\\", &value, &length) != 0 &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        // Each DWORD packs two 16-bit parts, high part first: 0x00010002 prints as 1.2.
        std::printf("version %lu.%lu.%lu.%lu, %s\n", fixed->dwFileVersionMS >> 16U,
                    fixed->dwFileVersionMS & 0xFFFFU, fixed->dwFileVersionLS >> 16U,
                    fixed->dwFileVersionLS & 0xFFFFU,
                    fixed->dwFileType == VFT_APP   ? "a program"
                    : fixed->dwFileType == VFT_DLL ? "a DLL"
                                                   : "neither program nor DLL");
    }
    constexpr std::array<const wchar_t*, 8> names = {
        L"CompanyName",    L"FileDescription",  L"FileVersion", L"InternalName",
        L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"};
    for (const wchar_t* name : names) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        // For strings, length counts characters with the closing null, so the test above 0 also
        // keeps length - 1 from wrapping round.
        if (VerQueryValueW(record.data(), key.c_str(), &value, &length) != 0 && length > 0) {
            std::printf("%s: %s\n", platform::utf8(name).c_str(),
                        platform::utf8({static_cast<const wchar_t*>(value), length - 1}).c_str());
        }
    }
    // Mapped as data, the file runs none of its code and need not match this process's
    // architecture.
    HMODULE image = LoadLibraryExW(file.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HRSRC manifest = image != nullptr
                         ? FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))
                         : nullptr;
    if (manifest != nullptr) {
        const auto* text = static_cast<const char*>(LockResource(LoadResource(image, manifest)));
        // The resource is not null-terminated, so its size bounds the print.
        std::printf("manifest:\n%.*s\n", static_cast<int>(SizeofResource(image, manifest)), text);
    }
    if (image != nullptr) {
        FreeLibrary(image);
    }
    return 0;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    // With no file named the status is 2.
    int status = count > 1 ? 0 : 2;
    for (int i = 1; words != nullptr && i < count; ++i) {
        // The statuses are OR-ed, so one file without a record makes the result 1 while the rest
        // are still described.
        status |= describe(words[i]);
    }
    // The array and its strings are one block, released by this single call.
    LocalFree(words);
    return status;
}
