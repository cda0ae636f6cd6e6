/*
 * Polls every 5 ms for an active modal message box, which works because the box's own event loop
 * keeps timers running while the code that opened it waits.
 */
#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>

ModalBoxes::ModalBoxes(std::function<void(const SeenBox&)> whileOpen)
    : whileOpen_(std::move(whileOpen)) {
    connect(&timer_, &QTimer::timeout, this, &ModalBoxes::look);
    timer_.start(5);
}

QStringList ModalBoxes::texts() const {
    QStringList texts;
    for (const SeenBox& box : seen_) {
        texts << box.text;
    }
    return texts;
}

void ModalBoxes::look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    seen_.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                  box->buttons().size(), box->textFormat(), box->isModal()});
    if (whileOpen_) {
        whileOpen_(seen_.last());
    }
    // Closing comes last, after the box is recorded and the callback has run. A box without an OK
    // button is rejected, so that its caller can go on.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
    } else {
        box->reject();
    }
}
