/*
 * Leaves a standard error that was handed over as it is; otherwise attaches to the parent
 * process's console and opens its output by name, returning without a word when either step fails.
 */
#include "StandardError.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void connectStandardError() noexcept {
    HANDLE given = GetStdHandle(STD_ERROR_HANDLE);
    // A non-null handle can still be stale, so its file type decides too.
    if (given != nullptr && given != INVALID_HANDLE_VALUE &&
        GetFileType(given) != FILE_TYPE_UNKNOWN) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) == FALSE) {
        return;
    }
    HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return;
    }
    SetStdHandle(STD_ERROR_HANDLE, console);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    if (descriptor >= 0 && descriptor != 2) {
        _dup2(descriptor, 2);
        _close(descriptor);
    }
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}
