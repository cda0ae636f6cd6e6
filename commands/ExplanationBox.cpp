/*
 * Uses the button's Tag as its memory, set only after showMessage returns, so a throw there leaves
 * it unset.
 */
#include "ExplanationBox.h"

namespace commands {

void explainOnce(Form& window, Place button, std::string_view prompt) {
    if (!window.tag(button).empty()) {
        return;
    }
    window.showMessage(prompt);
    window.setTag(button, "shown");
}

} // namespace commands
