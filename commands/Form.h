#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace commands {

// A control of Form1, by its place in the control table (Controls.h).
using Place = std::size_t;

// All that a command does to its window: read and write a control's text (a text box's Text, a
// label's or a button's Caption), read and set a button's Tag, and show a modal message. Texts
// are UTF-8. Each front end implements it once, on its own Form1.
class Form {
public:
    virtual std::string text(Place control) const = 0;
    virtual void setText(Place control, std::string_view text) = 0;
    virtual std::string tag(Place button) const = 0;
    virtual void setTag(Place button, std::string_view tag) = 0;
    // A box modal to the window, titled with the application title, showing `text` with a
    // single OK button and no icon. Returns when the user has closed it.
    virtual void showMessage(std::string_view text) = 0;

protected:
    Form() = default;
    ~Form() = default;
    Form(const Form&) = default;
    Form& operator=(const Form&) = default;
};

} // namespace commands
