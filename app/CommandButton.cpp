/*
 * Draws the button in two passes, the style's frame first and the literal caption over it, so that
 * an "&" shows and long text wraps.
 */
#include "CommandButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(parent) {
    setText(caption);
    // setText turns "&x" into a shortcut; captions here carry no access keys.
    setShortcut(QKeySequence());
    setAccessibleName(caption);
    setAutoDefault(false);
    setDefault(false);
}

QRect CommandButton::captionRect() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

void CommandButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With its text left in, the style would draw the caption too, under the one drawn below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.drawItemText(captionRect(), captionFlags, option.palette, isEnabled(), text(),
                         QPalette::ButtonText);
}
