#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <functional>

// A message box as the user saw it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount;
    Qt::TextFormat textFormat;
    bool modal;
};

// While it lives, records every modal message box the moment it is open, lets `whileOpen`
// look at the window behind it, and then presses OK.
class ModalBoxes : public QObject {
    Q_OBJECT

public:
    explicit ModalBoxes(std::function<void(const SeenBox&)> whileOpen = {});

    const QList<SeenBox>& seen() const { return seen_; }
    QStringList texts() const;

private:
    void look();

    std::function<void(const SeenBox&)> whileOpen_;
    QList<SeenBox> seen_;
    QTimer timer_;
};
