#include "FailureReport.h"

#include "Failure.h"
#include "Identity.h"
#include "ReportLines.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextBoundaryFinder>
#include <cstdio>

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

// Where a word may break: a long one (a path, a library's name, what the loader or a library
// said) is given a break between every two of its characters, so that it wraps inside the box
// instead of running out of it. U+200B ZERO WIDTH SPACE shows nothing.
QString breakableWords(const QString& text) {
    constexpr qsizetype longWord = 24;
    QString shown;
    qsizetype at = 0;
    while (at < text.size()) {
        // A run of blanks, or a word.
        const bool blank = text.at(at).isSpace();
        qsizetype end = at;
        while (end < text.size() && text.at(end).isSpace() == blank) {
            ++end;
        }
        const QStringView run = QStringView(text).mid(at, end - at);
        if (blank || run.size() <= longWord) {
            shown += run;
        } else {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
            qsizetype from = 0;
            for (qsizetype to = characters.toNextBoundary(); to > 0;
                 to = characters.toNextBoundary()) {
                if (from > 0) {
                    shown += QChar(0x200B);
                }
                shown += run.mid(from, to - from);
                from = to;
            }
        }
        at = end;
    }
    return shown;
}

// The report, line by line, for whoever started the program: a script learns why it ended.
void writeToStandardError(const std::string& report) {
    std::fputs(reportLines(identity::applicationTitle, report).c_str(), stderr);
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
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(identity::applicationTitle),
                        breakableWords(report), QMessageBox::Ok, parent);
        // The report quotes what the user typed and what a library said: never markup.
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A screen reader reads the report as it is, without the breaks.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            label->setAccessibleName(report);
        }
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
