#include "FailureReport.h"

#include "Failure.h"
#include "Identity.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <cstdio>
#include <string_view>

namespace {

// Ctrl+C (the platform's Copy) anywhere in the box copies the whole report as plain text, also
// when only a part of it is selected.
class CopyWholeReport : public QObject {
public:
    CopyWholeReport(QString report, QObject* parent)
        : QObject(parent), report_(std::move(report)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            if (type == QEvent::KeyPress) {
                QGuiApplication::clipboard()->setText(report_);
            }
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString report_;
};

// The report, line by line, for whoever started the program: a script learns why it ended.
void writeToStandardError(const std::string& report) {
    std::string_view rest = report;
    std::string lines;
    while (true) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        lines += identity::applicationTitle;
        lines += line.empty() ? ":" : ": ";
        lines += line;
        lines += '\n';
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void showFailureReport(QWidget* parent, const Failure& failure) noexcept {
    try {
        writeToStandardError(failure.report());
    } catch (...) {
        std::fputs(failure.what(), stderr);
        std::fputc('\n', stderr);
    }
    try {
        const QString report = QString::fromStdString(failure.report());
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(identity::applicationTitle), report,
                        QMessageBox::Ok, parent);
        // The report quotes what the user typed and what a library said: never markup.
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* copy = new CopyWholeReport(report, &box);
        box.installEventFilter(copy);
        for (QWidget* child : box.findChildren<QWidget*>()) {
            child->installEventFilter(copy);
        }
        box.exec();
    } catch (...) {
        // Without a box the report has reached standard error all the same.
    }
}
