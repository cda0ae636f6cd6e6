#include "Label.h"

#include <QEvent>

Label::Label(const QString& caption, bool autoSize, QWidget* parent)
    : QLabel(parent), autoSize_(autoSize) {
    setTextFormat(Qt::PlainText);
    setText(caption);
}

void Label::setCaption(const QString& caption) {
    setText(caption);
    if (autoSize_) {
        adjustSize();
    }
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (autoSize_ && event->type() == QEvent::FontChange) {
        adjustSize();
    }
}
