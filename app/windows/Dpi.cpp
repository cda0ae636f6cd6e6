/*
 * Looks up the per-DPI functions of user32 by name at run time, so the program still starts where
 * the system lacks them. Each caller keeps its pointer in a static local, null included, so the
 * lookup runs once. A null pointer or a failed call leads to the older, screen-wide way.
 */
#include "Dpi.h"

namespace dpi {

namespace {

// `Function` must match the real signature and calling convention, since the casts check neither.
template <typename Function> Function* fromUser32(const char* name) noexcept {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 == nullptr
               ? nullptr
               : reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

// A reading of zero or less becomes 96, so messageFont can divide by the result.
UINT screenDpi() noexcept {
    HDC screen = GetDC(nullptr);
    const int value = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return value > 0 ? static_cast<UINT>(value) : standard;
}

} // namespace

UINT ofWindow(HWND window) noexcept {
    static auto* const forWindow = fromUser32<UINT WINAPI(HWND)>("GetDpiForWindow");
    const UINT value = forWindow != nullptr ? forWindow(window) : 0;
    return value != 0 ? value : screenDpi();
}

UINT ofSystem() noexcept {
    static auto* const forSystem = fromUser32<UINT WINAPI()>("GetDpiForSystem");
    const UINT value = forSystem != nullptr ? forSystem() : 0;
    return value != 0 ? value : screenDpi();
}

RECT windowRectFor(RECT client, DWORD style, DWORD exStyle, UINT dpi) noexcept {
    static auto* const adjust =
        fromUser32<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    // Both calls grow the by-value copy in place; FALSE means the window has no menu bar.
    if (adjust == nullptr || adjust(&client, style, FALSE, exStyle, dpi) == FALSE) {
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    }
    return client;
}

// Without the per-DPI call, a height of -12 at a screen DPI of 96 becomes -18 at 144.
LOGFONTW messageFont(UINT dpi) noexcept {
    static auto* const forDpi =
        fromUser32<BOOL WINAPI(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi != nullptr &&
        forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) != FALSE) {
        return metrics.lfMessageFont;
    }
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // Given for the screen's DPI: scaled to the window's.
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                            static_cast<int>(screenDpi()));
    return metrics.lfMessageFont;
}

} // namespace dpi
