/*
 * Holds back the toolkit's messages from construction until opened(), then replays them through
 * the earlier handler; a fatal message in between ends the process instead. The state is shared by
 * the whole program, so only one check may be active at a time.
 */
#include "DisplayCheck.h"

#include "Identity.h"
#include "Sanitize.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {

struct Held {
    QtMsgType type;
    QByteArray category; // the context's texts live only during the call
    QString message;
};

QtMessageHandler usual = nullptr;
bool checking = false;
// Not null exactly while the handler below is installed.
QList<Held>* held = nullptr;

void refused(const QString& fatalMessage) {
    QStringList reasons;
    for (const Held& message : *held) {
        if (message.type != QtDebugMsg && message.type != QtInfoMsg) {
            reasons << message.message.trimmed();
        }
    }
    if (reasons.isEmpty()) {
        reasons << fatalMessage.section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    const std::string line = std::string(identity::applicationTitle) + ": cannot open a display: " +
                             sanitize(reasons.join(QStringLiteral("; ")).toStdString()) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Inside the toolkit's start-up nothing is worth tidying up.
    std::_Exit(EXIT_FAILURE);
}

void whileStarting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        refused(message);
    }
    held->append({type, QByteArray(context.category), message});
}

} // namespace

DisplayCheck::DisplayCheck() {
    held = new QList<Held>;
    checking = true;
    // Comes last, as the handler uses held from its first message on.
    usual = qInstallMessageHandler(whileStarting);
}

DisplayCheck::~DisplayCheck() {
    opened();
}

void DisplayCheck::opened() const {
    if (!checking) {
        return;
    }
    // Makes the destructor's call do nothing after an explicit one.
    checking = false;
    // Must precede the replay: the messages would otherwise come back to whileStarting and grow
    // the list being walked.
    qInstallMessageHandler(usual);
    for (const Held& message : *held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.message);
    }
    delete held;
    held = nullptr;
}
