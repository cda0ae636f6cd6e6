// The start-up baseline on Windows: a window of the system's own classes with the same 26
// controls at the same places and with the same texts as Form1, in the message font, with the
// program's resources (its manifest asks for the same common controls), and no behaviour at
// all.
#include "Controls.h"

#include <string>
// commctrl.h needs what windows.h declares.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace {

// Each char becomes one UTF-16 unit with no decoding, which gives the right text for ASCII only.
std::wstring wide(std::string_view text) {
    std::wstring result(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        result[i] = static_cast<wchar_t>(text[i]);
    }
    return result;
}

// Closing the window reaches DefWindowProcW, which destroys it; the WM_DESTROY that follows posts
// the quit message that ends the loop in WinMain.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// Integer division drops any part of a pixel.
int pixels(int twips) {
    return twips / controls::twipsPerPixel;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int show) {
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour stands in for a brush as its index plus one, so that index 0 is not taken
    // for a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"bare_form";
    RegisterClassExW(&windowClass);
    // The rectangle starts as the client area and grows outwards by the frame and caption, so left
    // and top turn negative. With an 8 pixel border on each side, a width of 300 becomes -8 to
    // 308, hence the differences below: 316.
    RECT outer{0, 0, pixels(controls::clientWidth), pixels(controls::clientHeight)};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExW(0, L"bare_form", L"Form1", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top,
                                  nullptr, nullptr, instance, nullptr);
    NONCLIENTMETRICSW metrics{};
    // The size must be set before the call, which fails without it.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    for (const controls::Control& control : controls::form1) {
        // The defaults are a label's; the other kinds replace the class and add to the style.
        const wchar_t* className = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        switch (control.kind) {
        case controls::Kind::button:
            className = L"BUTTON";
            style |= WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE;
            break;
        case controls::Kind::textBox:
            className = L"EDIT";
            style |= WS_TABSTOP | ES_AUTOHSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case controls::Kind::label:
        case controls::Kind::autoSizeLabel:
            // SS_NOPREFIX shows an ampersand as itself instead of underlining the next letter.
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        }
        HWND child =
            CreateWindowExW(exStyle, className, wide(control.initialText).c_str(), style,
                            pixels(control.left), pixels(control.top), pixels(control.width),
                            pixels(control.height), window, nullptr, instance, nullptr);
        // The controls share this one font and do not own it, so it must outlive them. FALSE asks
        // for no redraw, as the window is still hidden.
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    ShowWindow(window, show);
    // Paints the window's pending area at once, before the loop takes its first message.
    UpdateWindow(window);
    MSG message{};
    // GetMessageW gives 0 for the quit message and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeleteObject(font);
    return 0;
}
