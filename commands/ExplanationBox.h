#pragma once

class CommandButton;
class QString;

namespace commands {

// Shows the prompt in a modal box the first time in a run that `button`'s command runs, and
// marks the button's Tag "shown" once the box is closed; any other Tag shows nothing.
void explainOnce(CommandButton& button, const QString& prompt);

} // namespace commands
