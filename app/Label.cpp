#include "Label.h"

#include <QAccessible>
#include <QEvent>

Label::Label(const QString& caption, bool autoSize, QWidget* parent)
    : QLabel(parent), autoSize_(autoSize) {
    setTextFormat(Qt::PlainText);
    setText(caption);
}

void Label::setCaption(const QString& caption) {
    // A screen reader that shows the caption as the label's text hears of the new one; with
    // none listening, the click path keeps no copy of the old caption.
    const bool announce = QAccessible::isActive();
    const QString before = announce ? text() : QString();
    setText(caption);
    if (autoSize_) {
        adjustSize();
    }
    if (announce) {
        QAccessibleTextUpdateEvent changed(this, 0, before, caption);
        QAccessible::updateAccessibility(&changed);
    }
}

void Label::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (autoSize_ && event->type() == QEvent::FontChange) {
        adjustSize();
    }
}
