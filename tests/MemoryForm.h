#pragma once

#include "Form.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Form1 without a window: each control's text and Tag held in memory, starting from the control
// table, and every box a command shows closed at once. What the command does is logged in
// order, one line each: "Text1?" for a read, "Label1(0) = 89" for a write, "Command1 Tag?",
// "Command1 Tag = shown", "box: <text>". Before each line, `beforeEach` may add lines of its
// own (the calls a library has logged meanwhile).
class MemoryForm : public commands::Form {
public:
    MemoryForm();

    std::string text(commands::Place control) const override;
    void setText(commands::Place control, std::string_view text) override;
    std::string tag(commands::Place button) const override;
    void setTag(commands::Place button, std::string_view tag) override;
    void showMessage(std::string_view text) override;

    // The control's text or Tag as the test sets or reads it, unlogged.
    std::string& operator[](std::string_view name);
    std::string& tagOf(std::string_view name);

    // Everything a split command writes: the eight cells, Text2 and Label7.
    std::vector<std::string> splitOutputs() const;
    std::vector<std::string> decimalCells() const;
    std::vector<std::string> hexCells() const;

    const std::vector<std::string>& log() const noexcept { return log_; }
    const std::vector<std::string>& boxes() const noexcept { return boxes_; }
    void clearLog() noexcept { log_.clear(); }

    std::function<void(std::vector<std::string>& log)> beforeEach;

private:
    void note(std::string line) const;

    std::array<std::string, 26> texts_;
    std::array<std::string, 26> tags_;
    std::vector<std::string> boxes_;
    mutable std::vector<std::string> log_;
};
