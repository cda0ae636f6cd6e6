#include "FailureReport.h"

#include "Dpi.h"
#include "Failure.h"
#include "Identity.h"
#include "ReportLines.h"
#include "Utf16Windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int textId = 100;

struct Report {
    std::wstring text; // with the system's line breaks
    HFONT font = nullptr;
    bool closed = false;
};

std::wstring withSystemLineBreaks(const std::string& report) {
    std::wstring text;
    for (const wchar_t c : platform::wide(report)) {
        if (c == L'\n') {
            text += L'\r';
        }
        text += c;
    }
    return text;
}

int scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(dpi::standard));
}

// A text, a margin round it and the OK button below it on the right, as a message box has them;
// at most three quarters of the screen's work area, the text scrolling when it is taller.
void layOut(HWND box, Report& report) {
    const UINT dpi = dpi::ofWindow(box);
    LOGFONTW font = dpi::messageFont(dpi);
    report.font = CreateFontIndirectW(&font);
    const int margin = scaled(12, dpi);
    const SIZE button{scaled(88, dpi), scaled(26, dpi)};

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(GetWindow(box, GW_OWNER), MONITOR_DEFAULTTONEAREST),
                    &monitor);
    const RECT work = monitor.rcWork;
    const int widest =
        std::min(scaled(480, dpi), static_cast<int>((work.right - work.left) * 3 / 4) - 2 * margin);
    const int tallest = static_cast<int>((work.bottom - work.top) * 3 / 4) - 3 * margin - button.cy;

    HDC dc = GetDC(box);
    HGDIOBJ previous = SelectObject(dc, report.font);
    RECT needed{0, 0, widest, 0};
    DrawTextW(dc, report.text.c_str(), static_cast<int>(report.text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(box, dc);

    // The edit control breaks the lines itself, a word longer than a line included: its own
    // count of lines gives the height.
    const int width = std::clamp(static_cast<int>(needed.right) + scaled(4, dpi),
                                 static_cast<int>(button.cx), widest + scaled(4, dpi));
    HWND text = CreateWindowExW(
        0, L"EDIT", nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY,
        margin, margin, width, metrics.tmHeight, box,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(textId)), nullptr, nullptr);
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(report.font), FALSE);
    SendMessageW(text, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    SetWindowTextW(text, report.text.c_str());
    const auto lines = static_cast<int>(SendMessageW(text, EM_GETLINECOUNT, 0, 0));
    int height = lines * metrics.tmHeight;
    if (height > tallest) {
        height = std::max(tallest, static_cast<int>(metrics.tmHeight));
        SetWindowLongPtrW(text, GWL_STYLE, GetWindowLongPtrW(text, GWL_STYLE) | WS_VSCROLL);
    }
    SetWindowPos(text, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);

    HWND ok =
        CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                        margin + width - button.cx, 2 * margin + height, button.cx, button.cy, box,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(report.font), FALSE);

    const RECT client{0, 0, 2 * margin + width, 3 * margin + height + button.cy};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE));
    const RECT outer = dpi::windowRectFor(client, style, exStyle, dpi);
    const int boxWidth = outer.right - outer.left;
    const int boxHeight = outer.bottom - outer.top;
    // Over the middle of its window, inside the work area.
    RECT owner{};
    GetWindowRect(GetWindow(box, GW_OWNER), &owner);
    const int left = std::clamp(
        static_cast<int>((owner.left + owner.right - boxWidth) / 2), static_cast<int>(work.left),
        std::max(static_cast<int>(work.left), static_cast<int>(work.right) - boxWidth));
    const int top = std::clamp(
        static_cast<int>((owner.top + owner.bottom - boxHeight) / 2), static_cast<int>(work.top),
        std::max(static_cast<int>(work.top), static_cast<int>(work.bottom) - boxHeight));
    SetWindowPos(box, nullptr, left, top, boxWidth, boxHeight, SWP_NOZORDER);
    SetFocus(ok);
}

void copyWhole(HWND box, const std::wstring& text) {
    if (OpenClipboard(box) == FALSE) {
        return;
    }
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes); memory != nullptr) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

INT_PTR CALLBACK procedure(HWND box, UINT message, WPARAM w, LPARAM l) {
    auto* report = reinterpret_cast<Report*>(GetWindowLongPtrW(box, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(box, DWLP_USER, l);
        layOut(box, *reinterpret_cast<Report*>(l));
        return FALSE; // the focus is on OK already
    case WM_COMMAND:
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
            report->closed = true;
            return TRUE;
        }
        break;
    case WM_CLOSE:
        report->closed = true;
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // The read-only text on the box's own face, as a message box shows its text.
        SetBkColor(reinterpret_cast<HDC>(w), GetSysColor(COLOR_BTNFACE));
        SetTextColor(reinterpret_cast<HDC>(w), GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        break;
    }
    return FALSE;
}

// An empty dialog with a caption, in the words of a dialog template: style, extended style, no
// items, place and size (set once laid out), no menu, the standard class, the title. The text
// and the button are laid out at the box's own DPI.
std::vector<WORD> dialogTemplate() {
    constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    std::vector<WORD> words{LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const wchar_t c : platform::wide(identity::applicationTitle)) {
        words.push_back(static_cast<WORD>(c));
    }
    words.push_back(0);
    return words;
}

void showBox(HWND owner, const std::string& text) {
    // A vector's storage is aligned for any word, as a template must be.
    const std::vector<WORD> dialog = dialogTemplate();
    Report report{withSystemLineBreaks(text)};
    HWND box =
        CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(dialog.data()),
                                   owner, procedure, reinterpret_cast<LPARAM>(&report));
    if (box == nullptr) {
        return;
    }
    // Modal to its window, with a loop of its own, so that Ctrl+C copies the whole report
    // wherever the focus is in the box.
    EnableWindow(owner, FALSE);
    ShowWindow(box, SW_SHOW);
    MSG message{};
    bool quit = false;
    while (!report.closed) {
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        const bool inBox = message.hwnd == box || IsChild(box, message.hwnd) != FALSE;
        if (inBox && message.message == WM_KEYDOWN && message.wParam == 'C' &&
            GetKeyState(VK_CONTROL) < 0) {
            copyWhole(box, report.text);
            continue;
        }
        if (IsDialogMessageW(box, &message) == FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    EnableWindow(owner, TRUE);
    DestroyWindow(box);
    if (report.font != nullptr) {
        DeleteObject(report.font);
    }
    if (quit) {
        PostQuitMessage(static_cast<int>(message.wParam));
    }
}

} // namespace

void showFailureReport(HWND owner, const Failure& failure) noexcept {
    try {
        const std::string lines = reportLines(identity::applicationTitle, failure.report());
        std::fputs(lines.c_str(), stderr);
        std::fflush(stderr);
    } catch (...) {
        std::fputs(failure.what(), stderr);
        std::fputc('\n', stderr);
    }
    try {
        showBox(owner, failure.report());
    } catch (...) {
        // Without a box the report has reached standard error all the same.
    }
}
