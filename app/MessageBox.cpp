#include "MessageBox.h"

#include "Identity.h"

#include <QMessageBox>

void showMessageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(identity::applicationTitle), text,
                    QMessageBox::Ok, parent);
    // Texts may quote what the user typed: never let it read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
