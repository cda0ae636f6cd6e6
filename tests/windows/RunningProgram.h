#pragma once

#include "Utf16Windows.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <windows.h>

// A control of Form1 as another program sees it.
struct SeenControl {
    std::string className; // "Button", "Edit", "Static"
    std::string text;
    RECT place; // in the client area of Form1
    LONG style;
};

// A box of the program as the user sees it.
struct SeenBox {
    HWND handle;
    std::string title;
    std::string text;                 // of its texts, with "\n" for the system's line breaks
    std::vector<std::string> buttons; // their captions
    bool icon;                        // whether it shows an icon
    bool modal;                       // owned by Form1, which takes no input while it is open
};

// quarnel_test.exe started as a user starts it, with its standard error piped to us, and driven
// from outside as a user drives it: its window found, its controls read, typed into and
// pressed, its boxes read and closed, and how it ended.
class RunningProgram {
public:
    // `program` started in `currentFolder` (its own folder when empty).
    explicit RunningProgram(const std::wstring& program, const std::wstring& currentFolder = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The program's window, once it is shown.
    HWND form();
    HWND control(std::string_view name);
    SeenControl seen(std::string_view name);
    // The text of the control, as WM_GETTEXT gives it.
    std::string text(std::string_view name);
    // Replaces the text of a text box, as typing would.
    void type(std::string_view name, std::string_view text);
    // Presses a button, and returns once the program waits again: for the next event, or inside
    // a box.
    void click(std::string_view name);
    // Returns once the program waits again.
    void settle();

    // The box the program has open now, if any.
    std::optional<SeenBox> box();
    // Presses OK on the box that is open, and returns once the program waits again.
    void close(const SeenBox& box);
    // Closes each box as it comes until the program waits with none open; their texts.
    std::vector<std::string> closeBoxes();

    // The control that has the keyboard focus, by its name in the table; "" for none of them.
    std::string focused();
    // The keys, pressed and released as the keyboard would, into the program's window or the
    // given one of its boxes.
    void press(std::initializer_list<WORD> keys, HWND into = nullptr);

    // Closes the window as the user does.
    void closeWindow();
    // The exit status once the program has ended, or nothing if it has not within 10 s.
    std::optional<DWORD> exitStatus();
    // All that the program wrote to standard error, once it has ended.
    std::string standardError();

    DWORD processId() const noexcept { return process_.dwProcessId; }

private:
    PROCESS_INFORMATION process_{};
    HWND form_ = nullptr;
    unsigned marks_ = 0;
    HANDLE errorRead_ = nullptr;
    std::thread reader_;
    std::mutex mutex_;
    std::string error_;
};

// The folder of this test program, where the program and its libraries are.
std::wstring ownFolder();
// A path of the machine the tests run on ("/work/build", as wine sees it) as a Windows path.
std::wstring windowsPath(const std::string& path);
using platform::utf8;
using platform::wide;
