#include "Application.h"

#include "Identity.h"

#include <QIcon>

namespace {

QIcon programIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/quarnel_test-16x16-16.png"));
    icon.addFile(QStringLiteral(":/icons/quarnel_test-32x32-16.png"));
    return icon;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    const QString name = QString::fromUtf8(identity::applicationTitle);
    setApplicationName(name);
    setApplicationVersion(QString::fromUtf8(identity::version));
    // The display name is left to default to the application name: set on its own, the
    // toolkit would add it to every window title, and the window's caption is "Form1" alone.
    setDesktopFileName(name);
    setWindowIcon(programIcon());
}
