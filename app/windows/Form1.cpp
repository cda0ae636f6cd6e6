#include "Form1.h"

#include "Commands.h"
#include "Controls.h"
#include "Dpi.h"
#include "Failure.h"
#include "FailureReport.h"
#include "FittingFont.h"
#include "Identity.h"
#include "SystemMessageWindows.h"
#include "Utf16Windows.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdlib>
#include <optional>
#include <uxtheme.h>
#include <vector>
#include <vsstyle.h>

namespace {

using controls::Kind;
using controls::placeOf;
using platform::utf8;
using platform::wide;

constexpr wchar_t className[] = L"quarnel_test.Form1";
constexpr DWORD windowStyle = WS_OVERLAPPEDWINDOW;
// The dialog manager's Tab and Shift+Tab go through the controls of a control parent.
constexpr DWORD windowExStyle = WS_EX_CONTROLPARENT;
// Control identifiers clear of IDOK and IDCANCEL, which Enter and Esc send to the window.
constexpr int firstId = 100;
constexpr int smallestFontPixels = 6;

// A push button draws its caption a pixel inside the content of its frame, where the focus
// rectangle lies; an edit box draws its line inside its sunken edge, with margins on either
// side.
constexpr int buttonTextMargin = 1;
constexpr int classicButtonFrame = 2;
constexpr int editEdge = 2;
constexpr int editTextMargin = 2;

const controls::Control& entry(commands::Place place) {
    return controls::form1.at(place);
}

bool isButtonId(UINT_PTR id) {
    return id >= firstId && id - firstId < controls::form1.size() &&
           entry(id - firstId).kind == Kind::button;
}

std::wstring windowText(HWND control) {
    SetLastError(ERROR_SUCCESS);
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), length + 1);
    if (got == 0 && GetLastError() != ERROR_SUCCESS) {
        throw Failure::toolkitFailure("reading a control's text: " +
                                      platform::systemMessage(GetLastError()));
    }
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// Created in table order, which is the focus order, except that the label beside a text box
// comes just before it: the label names the box for assistive technologies, and labels take
// no part in the focus order.
std::vector<commands::Place> creationOrder() {
    std::vector<commands::Place> order;
    std::array<bool, controls::form1.size()> done{};
    for (commands::Place place = 0; place < controls::form1.size(); ++place) {
        for (const auto& [label, box] : controls::labelledBoxes) {
            if (box == place && !done.at(label)) {
                order.push_back(label);
                done.at(label) = true;
            }
        }
        if (!done.at(place)) {
            order.push_back(place);
            done.at(place) = true;
        }
    }
    return order;
}

HICON programIcon(HINSTANCE instance, int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                         LR_DEFAULTCOLOR));
}

void registerClass(HINSTANCE instance, WNDPROC procedure, HICON big, HICON small) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = big;
    windowClass.hIconSm = small;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
}

// The window's outer size for a client area of the table's size at `dpi`.
SIZE windowSize(UINT dpi) {
    const RECT client{0, 0, dpi::pixels(controls::clientWidth, dpi),
                      dpi::pixels(controls::clientHeight, dpi)};
    const RECT outer = dpi::windowRectFor(client, windowStyle, windowExStyle, dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

RECT rectOf(const controls::Control& control, UINT dpi) {
    const int left = dpi::pixels(control.left, dpi);
    const int top = dpi::pixels(control.top, dpi);
    return {left, top, left + dpi::pixels(control.width, dpi),
            top + dpi::pixels(control.height, dpi)};
}

RECT deflated(RECT rect, int by) {
    InflateRect(&rect, -by, -by);
    return rect;
}

// Where an edit box of this place shows its text: inside its sunken edge, and a margin on
// either side of the line.
RECT editTextRoom(const RECT& rect, UINT dpi) {
    RECT room = deflated(rect, dpi::pixels(editEdge * controls::twipsPerPixel, dpi));
    InflateRect(&room, -dpi::pixels(editTextMargin * controls::twipsPerPixel, dpi), 0);
    return room;
}

// How far inside its frame a push button draws its caption: the content of its visual style's
// frame, or of the classic frame where no style is in use, and a margin. `window` is the window
// that holds the buttons.
RECT buttonMargins(HWND window, UINT dpi) {
    const int frame = dpi::pixels(classicButtonFrame * controls::twipsPerPixel, dpi);
    RECT margins{frame, frame, frame, frame};
    if (HTHEME theme = OpenThemeData(window, L"BUTTON"); theme != nullptr) {
        const RECT outer{0, 0, 1000, 1000};
        RECT content{};
        if (SUCCEEDED(GetThemeBackgroundContentRect(theme, nullptr, BP_PUSHBUTTON, PBS_NORMAL,
                                                    &outer, &content))) {
            margins = {content.left, content.top, outer.right - content.right,
                       outer.bottom - content.bottom};
        }
        CloseThemeData(theme);
    }
    const int text = dpi::pixels(buttonTextMargin * controls::twipsPerPixel, dpi);
    return {margins.left + text, margins.top + text, margins.right + text, margins.bottom + text};
}

RECT insideMargins(const RECT& rect, const RECT& margins) {
    return {rect.left + margins.left, rect.top + margins.top, rect.right - margins.right,
            rect.bottom - margins.bottom};
}

constexpr UINT buttonCaptionFormat = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;

// A push button's caption, drawn by the window over the button's own frame, so that it breaks
// into lines across the whole room the font was fitted to: the button itself breaks it again at
// the width it measured, on some systems a line earlier.
LRESULT drawButtonCaption(const NMCUSTOMDRAW& draw, HFONT font, const RECT& margins) {
    if (draw.dwDrawStage == CDDS_PREPAINT) {
        return CDRF_DOERASE | CDRF_NOTIFYPOSTPAINT;
    }
    if (draw.dwDrawStage != CDDS_POSTPAINT) {
        return CDRF_DODEFAULT;
    }
    HWND button = draw.hdr.hwndFrom;
    RECT client{};
    GetClientRect(button, &client);
    const RECT room = insideMargins(client, margins);
    const std::wstring caption = windowText(button);
    HGDIOBJ previous = SelectObject(draw.hdc, font);
    RECT needed = room;
    DrawTextW(draw.hdc, caption.c_str(), static_cast<int>(caption.size()), &needed,
              buttonCaptionFormat | DT_CALCRECT);
    RECT place = room;
    place.top += std::max(0L, ((room.bottom - room.top) - (needed.bottom - needed.top)) / 2);
    const int previousMode = SetBkMode(draw.hdc, TRANSPARENT);
    const COLORREF previousColour = SetTextColor(draw.hdc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(draw.hdc, caption.c_str(), static_cast<int>(caption.size()), &place,
              buttonCaptionFormat);
    SetTextColor(draw.hdc, previousColour);
    SetBkMode(draw.hdc, previousMode);
    SelectObject(draw.hdc, previous);
    return CDRF_DODEFAULT;
}

} // namespace

// Each window is made once, at its place and size in the font it will show: start-up sizes
// nothing twice.
Form1::Form1(HINSTANCE instance) {
    HICON big = programIcon(instance, SM_CXICON, SM_CYICON);
    HICON small = programIcon(instance, SM_CXSMICON, SM_CYSMICON);
    registerClass(instance, procedure, big, small);
    // At the system's default place, sized for the DPI where new windows usually open; a
    // window that opens where the DPI differs is sized again.
    const UINT expected = dpi::ofSystem();
    const SIZE size = windowSize(expected);
    window_ = CreateWindowExW(windowExStyle, className, L"Form1", windowStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr, instance, this);
    if (window_ == nullptr) {
        throw Failure::toolkitFailure("creating the window: " +
                                      platform::systemMessage(GetLastError()));
    }
    dpi_ = dpi::ofWindow(window_);
    if (dpi_ != expected) {
        const SIZE actual = windowSize(dpi_);
        SetWindowPos(window_, nullptr, 0, 0, actual.cx, actual.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fitFont();
    createControls(instance);
}

Form1::~Form1() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

void Form1::createControls(HINSTANCE instance) {
    const CaptionMeasure measure(font_);
    for (const commands::Place place : creationOrder()) {
        const controls::Control& control = entry(place);
        const wchar_t* windowClass = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        switch (control.kind) {
        case Kind::button:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE;
            break;
        case Kind::textBox:
            windowClass = L"EDIT";
            style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case Kind::label:
        case Kind::autoSizeLabel:
            // An "&" in a caption is shown, never an access key.
            style |= SS_LEFT | SS_NOPREFIX;
            break;
        }
        const std::wstring text = wide(control.initialText);
        RECT rect = rectOf(control, dpi_);
        if (control.kind == Kind::autoSizeLabel) {
            const SIZE size = measure.size(text);
            rect.right = rect.left + size.cx;
            rect.bottom = rect.top + size.cy;
        }
        HWND created = CreateWindowExW(
            exStyle, windowClass, text.c_str(), style, rect.left, rect.top, rect.right - rect.left,
            rect.bottom - rect.top, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(firstId + static_cast<int>(place))),
            instance, nullptr);
        if (created == nullptr) {
            throw Failure::toolkitFailure("creating " + std::string(control.name) + ": " +
                                          platform::systemMessage(GetLastError()));
        }
        SendMessageW(created, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        controls_.at(place) = created;
    }
}

void Form1::layOut(UINT dpi) {
    dpi_ = dpi;
    for (commands::Place place = 0; place < controls::form1.size(); ++place) {
        const RECT rect = rectOf(entry(place), dpi);
        SetWindowPos(controls_.at(place), nullptr, rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fitFont();
    for (commands::Place place = 0; place < controls::form1.size(); ++place) {
        SendMessageW(controls_.at(place), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        if (entry(place).kind == Kind::autoSizeLabel) {
            sizeToCaption(place);
        }
    }
    InvalidateRect(window_, nullptr, TRUE);
}

// The message font is too large for captions laid out for a smaller one: the same face at a
// size where each fixed-size caption fits keeps them whole without moving a control.
void Form1::fitFont() {
    buttonMargins_ = buttonMargins(window_, dpi_);
    std::vector<CaptionRoom> rooms;
    for (commands::Place place = 0; place < controls::form1.size(); ++place) {
        const controls::Control& control = entry(place);
        const RECT rect = rectOf(control, dpi_);
        const std::wstring caption = wide(control.initialText);
        switch (control.kind) {
        case Kind::button:
            rooms.push_back({insideMargins(rect, buttonMargins_), caption, buttonCaptionFormat});
            break;
        case Kind::textBox:
            rooms.push_back(
                {editTextRoom(rect, dpi_), caption.empty() ? L"0" : caption, DT_SINGLELINE});
            break;
        case Kind::label:
            rooms.push_back({rect, caption, DT_WORDBREAK});
            break;
        case Kind::autoSizeLabel:
            break;
        }
    }
    // What the commands will write into the fixed-size places must fit as well.
    const RECT label7 = rectOf(entry(placeOf("Label7")), dpi_);
    for (const wchar_t digit : std::wstring_view(L"0123456789ABCDEF")) {
        rooms.push_back({label7, L"0x" + std::wstring(8, digit), DT_WORDBREAK});
    }
    rooms.push_back(
        {editTextRoom(rectOf(entry(placeOf("Text2")), dpi_), dpi_), L"-2147483648", DT_SINGLELINE});

    HFONT fitted = fittingFont(dpi::messageFont(dpi_), rooms,
                               dpi::pixels(smallestFontPixels * controls::twipsPerPixel, dpi_));
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
    font_ = fitted;
}

void Form1::sizeToCaption(commands::Place label) {
    HWND control = controls_.at(label);
    const SIZE size = CaptionMeasure(font_).size(windowText(control));
    SetWindowPos(control, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form1::show(int how) {
    focus_ = controls_.at(placeOf("Command1"));
    ShowWindow(window_, how);
    UpdateWindow(window_);
    SetFocus(focus_);
}

std::string Form1::text(commands::Place control) const {
    return utf8(windowText(controls_.at(control)));
}

void Form1::setText(commands::Place control, std::string_view text) {
    if (SetWindowTextW(controls_.at(control), wide(text).c_str()) == FALSE) {
        throw Failure::toolkitFailure("setting the text of " + std::string(entry(control).name) +
                                      ": " + platform::systemMessage(GetLastError()));
    }
    if (entry(control).kind == Kind::autoSizeLabel) {
        sizeToCaption(control);
    }
}

std::string Form1::tag(commands::Place button) const {
    return tags_.at(button);
}

void Form1::setTag(commands::Place button, std::string_view tag) {
    tags_.at(button) = tag;
}

void Form1::showMessage(std::string_view text) {
    MessageBoxW(window_, wide(text).c_str(), wide(identity::applicationTitle).c_str(),
                MB_OK | MB_APPLMODAL);
}

void Form1::run(void (*command)(commands::Form&)) {
    // Commands never overlap: a click that arrives while one runs (inside its explanation box
    // or its failure report, from another program or an assistive technology) does nothing.
    if (running_) {
        return;
    }
    running_ = true;
    const std::optional<Failure> failure = failureOf(command, *this);
    if (!failure) {
        running_ = false;
        return;
    }
    // The program ends after the report: running_ stays set, so no click runs again.
    showFailureReport(window_, *failure);
    exitStatus_ = EXIT_FAILURE;
    DestroyWindow(window_);
}

LRESULT CALLBACK Form1::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form1*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return form != nullptr ? form->handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT Form1::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(w) == BN_CLICKED) {
            const int id = LOWORD(w);
            if (id == firstId + static_cast<int>(placeOf("Command1"))) {
                run(commands::interpretUsingQuarnel);
            } else if (id == firstId + static_cast<int>(placeOf("Command2"))) {
                run(commands::interpretUsingTlbinf32);
            } else if (id == firstId + static_cast<int>(placeOf("Command3"))) {
                run(commands::parseDword);
            }
        }
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(l);
        if (header->code == NM_CUSTOMDRAW && isButtonId(header->idFrom)) {
            return drawButtonCaption(*reinterpret_cast<const NMCUSTOMDRAW*>(l), font_,
                                     buttonMargins_);
        }
        break;
    }
    case WM_ACTIVATE:
        // As a dialog does: the focus leaves with the window and comes back to where it was.
        if (LOWORD(w) == WA_INACTIVE) {
            if (HWND focused = GetFocus(); focused != nullptr && IsChild(window_, focused)) {
                focus_ = focused;
            }
        } else if (focus_ != nullptr && HIWORD(w) == 0) {
            SetFocus(focus_);
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        layOut(HIWORD(w));
        const RECT* suggested = reinterpret_cast<const RECT*>(l);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // A command ends before the window does: a request to close that comes while one runs
        // (inside its box, from another program) is not taken.
        if (running_) {
            return 0;
        }
        break;
    case WM_DESTROY:
        window_ = nullptr;
        PostQuitMessage(exitStatus_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, w, l);
}
