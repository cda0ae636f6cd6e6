#include "Application.h"

#include "Identity.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <span>

namespace {

#include "quarnel_test-pixels.inc"

// The icon's two sixteen-colour images, from pixels built into the program: an image file
// would have the toolkit look for image plugins and decode it before the first frame.
QPixmap iconImage(std::span<const std::uint32_t> pixels, int size) {
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(pixels.data()), size, size,
                                     QImage::Format_ARGB32_Premultiplied));
}

QIcon programIcon() {
    QIcon icon;
    icon.addPixmap(iconImage(icon16x16, 16));
    icon.addPixmap(iconImage(icon32x32, 32));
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
