#include "ExplanationBox.h"

#include "CommandButton.h"
#include "MessageBox.h"

namespace commands {

void explainOnce(CommandButton& button, const QString& prompt) {
    if (!button.tag().isEmpty()) {
        return;
    }
    showMessageBox(button.window(), prompt);
    button.setTag(QStringLiteral("shown"));
}

} // namespace commands
