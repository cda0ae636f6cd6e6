#include "Accessibility.h"

#include "AccessibleLabel.h"
#include "Form1.h"
#include "Label.h"

namespace accessibility {

namespace {

QAccessibleInterface* programInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(Label::staticMetaObject.className())) {
        return new AccessibleLabel(static_cast<Label*>(object));
    }
    // The toolkit would present a plain widget, even a top-level one, as a mere part of a
    // window; Form1 is the program's window.
    if (className == QLatin1String(Form1::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(&programInterface);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace accessibility
