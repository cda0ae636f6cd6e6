// Preloaded (LD_PRELOAD) into a program whose start-up is measured: it ends the program as
// soon as the first frame of its first top-level window has been painted and the display
// server has it. The shipped program has nothing of this; the baseline is measured with the
// same library, so both pay the same for it.
//
// With QUARNEL_BENCH_GRAB set to a file name, it first reads that frame back from the display
// server into the file and fails when the frame is of one colour, to show that a real frame
// was there when the program ended.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kGrabFailed = 3;

// True when the image holds at least two colours.
bool showsSomething(const QImage& image) {
    if (image.isNull()) {
        return false;
    }
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

class FirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (window_ == nullptr && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->isWindow()) {
                // The window is painted first, its children after it in the same pass, and
                // the pass ends with the flush; a queued call runs once all that is done.
                window_ = widget;
                QMetaObject::invokeMethod(this, &FirstFrame::finish, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void finish() {
        // A round trip: the display server has handled everything sent before it.
        QGuiApplication::sync();
        int status = EXIT_SUCCESS;
        if (const char* grabFile = std::getenv("QUARNEL_BENCH_GRAB")) {
            const QImage frame = window_->screen()->grabWindow(window_->winId()).toImage();
            if (!frame.save(QString::fromLocal8Bit(grabFile)) || !showsSomething(frame)) {
                status = kGrabFailed;
            }
        }
        std::fflush(nullptr);
        std::_Exit(status);
    }

    QWidget* window_ = nullptr;
};

void watchForFirstFrame() {
    QCoreApplication* application = QCoreApplication::instance();
    application->installEventFilter(new FirstFrame(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstFrame)
