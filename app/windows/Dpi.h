#pragma once

#include <windows.h>

// The system's per-monitor DPI calls, where the system has them (Windows 10 1607 and later);
// elsewhere the screen's one DPI, at which the program is drawn as the system scales it.
namespace dpi {

constexpr UINT standard = USER_DEFAULT_SCREEN_DPI; // 96: 15 twips to the pixel

UINT ofWindow(HWND window) noexcept;
// Where a new window usually opens: the primary monitor's, as the system gives it.
UINT ofSystem() noexcept;

// `twips` in pixels at `dpi`, rounded to the nearest.
constexpr int pixels(int twips, UINT dpi) noexcept {
    return static_cast<int>((static_cast<long long>(twips) * dpi + 720) / 1440);
}

// The outer rectangle of a window of this style whose client area is `client`, at `dpi`.
RECT windowRectFor(RECT client, DWORD style, DWORD exStyle, UINT dpi) noexcept;

// The font the system gives message boxes, at `dpi`.
LOGFONTW messageFont(UINT dpi) noexcept;

} // namespace dpi
