// Preloaded (LD_PRELOAD) into the real program by program_test: once the window is shown it
// clicks the buttons named in QUARNEL_TEST_CLICKS (object names, blank-separated), in order,
// pressing OK in every message box as it opens, and then closes the window. The shipped
// program has nothing of this.
#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* shownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("Form1") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

bool clicked = false;

// Once the window is shown, the clicks, once.
void clickWhenShown() {
    QWidget* window = shownWindow();
    if (clicked || window == nullptr) {
        return;
    }
    clicked = true;
    const QStringList names =
        qEnvironmentVariable("QUARNEL_TEST_CLICKS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (auto* button = window->findChild<QAbstractButton*>(name)) {
            button->click(); // returns when the command has run, its boxes closed
        }
    }
    window->close();
}

void start() {
    // Two timers, the boxes' and the clicks': a timer does not fire while its own slot runs,
    // and the clicks run the boxes' event loops.
    QCoreApplication* application = QCoreApplication::instance();
    (new ModalBoxes())->setParent(application);
    auto* clicks = new QTimer(application);
    QObject::connect(clicks, &QTimer::timeout, clickWhenShown);
    clicks->start(10);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
