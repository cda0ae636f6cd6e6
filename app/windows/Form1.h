#pragma once

#include "Form.h"

#include <array>
#include <string>
#include <windows.h>

// The program's one window on Windows: the controls of the table as the system's own button,
// edit and static controls, so that assistive technologies read them as they read any Windows
// program. Each button's click goes to its command, which reaches the controls through
// commands::Form; a command that fails ends in the failure report, and then the program.
class Form1 : public commands::Form {
public:
    explicit Form1(HINSTANCE instance);
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    HWND window() const noexcept { return window_; }
    // Shows the window where the system places a new one, with the focus on Command1.
    void show(int how);
    // What the program ends with once its window is gone: 0, or 1 after a failure report.
    int exitStatus() const noexcept { return exitStatus_; }

    std::string text(commands::Place control) const override;
    void setText(commands::Place control, std::string_view text) override;
    std::string tag(commands::Place button) const override;
    void setTag(commands::Place button, std::string_view tag) override;
    void showMessage(std::string_view text) override;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void createControls(HINSTANCE instance);
    // Places and sizes every control, and fits the font, at `dpi`.
    void layOut(UINT dpi);
    void fitFont();
    void sizeToCaption(commands::Place label);
    void run(void (*command)(commands::Form&));

    HWND window_ = nullptr;
    std::array<HWND, 26> controls_{};
    std::array<std::string, 26> tags_;
    HFONT font_ = nullptr;
    RECT buttonMargins_{}; // how far inside a button its caption lies
    UINT dpi_ = 96;
    HWND focus_ = nullptr; // the control to give the focus back to when the window is active again
    bool running_ = false;
    int exitStatus_ = 0;
};
