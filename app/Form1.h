#pragma once

#include "Form.h"

#include <QWidget>
#include <array>

class CommandButton;
class Label;
class QLineEdit;

// The program's one window. It builds its controls from the control table and hands each
// button's click to its command, which reaches the controls through commands::Form; a command
// that fails ends in the failure report.
class Form1 : public QWidget, public commands::Form {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

    std::string text(commands::Place control) const override;
    void setText(commands::Place control, std::string_view text) override;
    std::string tag(commands::Place button) const override;
    void setTag(commands::Place button, std::string_view tag) override;
    void showMessage(std::string_view text) override;

    CommandButton& command1() const;
    CommandButton& command2() const;
    CommandButton& command3() const;
    QLineEdit& text1() const;
    QLineEdit& text2() const;
    QLineEdit& txtStart() const;
    QLineEdit& txtLength() const;
    Label& label1(std::size_t index) const; // the byte table's cells, 0 to 7
    Label& label7() const;
    Label& lblResult() const;

    // Gives the labels whose captions do not say what they show their names for assistive
    // technologies. The labels' accessible interface calls it when one first asks for a name,
    // so that start-up does not wait for it; later calls do nothing.
    void nameForAssistiveTechnologies();

signals:
    // A command failed and its report has been closed: the program is to end, not go on.
    void commandFailed();

private:
    void run(void (*command)(commands::Form&));
    void fitFont();
    template <typename Control> Control& control(std::size_t place) const;

    std::array<QWidget*, 26> controls_{};
    bool commandRunning_ = false;
    bool named_ = false;
};
