// Preloaded (LD_PRELOAD) into the real program by program_test: once the window is shown it
// clicks the buttons named in QUARNEL_TEST_CLICKS (object names, blank-separated), in order,
// pressing OK in every message box as it opens, and then closes the window. The shipped
// program has nothing of this.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace {

void pressOkInAnyBox() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (box->isVisible()) {
            box->button(QMessageBox::Ok)->click();
        }
    }
}

QWidget* shownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("Form1") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void clickWhenShown() {
    QWidget* window = shownWindow();
    if (window == nullptr) {
        QTimer::singleShot(10, clickWhenShown);
        return;
    }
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
    auto* boxes = new QTimer(QCoreApplication::instance());
    QObject::connect(boxes, &QTimer::timeout, pressOkInAnyBox);
    boxes->start(10);
    QTimer::singleShot(0, clickWhenShown);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
