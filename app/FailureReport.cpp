#include "FailureReport.h"

#include "Failure.h"
#include "MessageBox.h"

#include <QString>
#include <cstdio>

void showFailureReport(QWidget* parent, const Failure& failure) noexcept {
    try {
        showMessageBox(parent, QString::fromStdString(failure.report()));
    } catch (...) {
        // Without a box the report still has to reach whoever started the program.
        std::fputs(failure.what(), stderr);
        std::fputc('\n', stderr);
    }
}
