#pragma once

#include "Form.h"

#include <string_view>

namespace commands {

// Shows the prompt in a modal box the first time in a run that `button`'s command runs, and
// marks the button's Tag "shown" once the box is closed; any other Tag shows nothing.
void explainOnce(Form& window, Place button, std::string_view prompt);

} // namespace commands
