/*
 * Answers assistive technologies' questions about a Label by reading the widget at each call; no
 * caption, name or geometry is kept here, so an answer matches what the label shows at that
 * moment. A caller first obtains the text interface through interface_cast, then asks for the
 * caption by offsets counted in QString's UTF-16 units. Character positions treat the caption as
 * one line placed by the label's style and font. Selection and cursor calls have fixed answers or
 * no effect.
 */
#include "AccessibleLabel.h"

#include "Form1.h"
#include "Label.h"

#include <QFontMetrics>
#include <QStyle>

AccessibleLabel::AccessibleLabel(Label* label)
    : QAccessibleWidget(label, QAccessible::StaticText) {}

Label& AccessibleLabel::label() const {
    return *static_cast<Label*>(widget());
}

QString AccessibleLabel::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name) {
        // The form names its labels only when a name is first asked for, so this must come before
        // accessibleName() is read. Later calls return at once, and a label in another kind of
        // window goes by its own name or caption.
        if (auto* window = qobject_cast<Form1*>(label().window())) {
            window->nameForAssistiveTechnologies();
        }
        const QString name = label().accessibleName();
        return name.isEmpty() ? label().caption() : name;
    }
    return QAccessibleWidget::text(kind);
}

QAccessible::State AccessibleLabel::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
}

QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
AccessibleLabel::relations(QAccessible::Relation match) const {
    auto relations = QAccessibleWidget::relations(match);
    // match is a bit mask, so Labelled may be asked for together with other relations.
    if ((match & QAccessible::Labelled) != 0 && label().buddy() != nullptr) {
        if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label().buddy())) {
            relations.append({buddy, QAccessible::Labelled});
        }
    }
    return relations;
}

void* AccessibleLabel::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // A void* carries no type, and the text interface is the second base, so its address can
        // differ from that of the object: the cast must come before the conversion.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleLabel::text(int startOffset, int endOffset) const {
    const QString caption = label().caption();
    // A negative end means the end of the caption: for "0x1F", text(2, -1) takes end as 4 and
    // returns "1F". An end beyond the caption is cut short by mid.
    const qsizetype end = endOffset < 0 ? caption.size() : endOffset;
    if (startOffset < 0 || startOffset > end) {
        return {};
    }
    return caption.mid(startOffset, end - startOffset);
}

int AccessibleLabel::characterCount() const {
    return static_cast<int>(label().caption().size());
}

// Where the label draws its caption, in its own coordinates.
QRect AccessibleLabel::captionRect() const {
    const Label& shown = label();
    return shown.style()->itemTextRect(shown.fontMetrics(), shown.contentsRect(),
                                       static_cast<int>(shown.alignment()), shown.isEnabled(),
                                       shown.caption());
}

QRect AccessibleLabel::characterRect(int offset) const {
    const QString caption = label().caption();
    if (offset < 0 || offset >= caption.size()) {
        return {};
    }
    const QFontMetrics metrics = label().fontMetrics();
    const QRect line = captionRect();
    // The left edge is the width of all the text before the character, so offset 0 starts at the
    // line's own left. The rectangle is moved to screen coordinates on return.
    const QRect character(line.left() + metrics.horizontalAdvance(caption.left(offset)), line.top(),
                          metrics.horizontalAdvance(caption.at(offset)), line.height());
    return {label().mapToGlobal(character.topLeft()), character.size()};
}

int AccessibleLabel::offsetAtPoint(const QPoint& point) const {
    // Tries each character in turn; the point must be in screen coordinates, as characterRect's
    // results are. An empty caption, or a point outside it, gives -1.
    for (int offset = 0; offset < characterCount(); ++offset) {
        if (characterRect(offset).contains(point)) {
            return offset;
        }
    }
    return -1;
}

QString AccessibleLabel::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void AccessibleLabel::selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

int AccessibleLabel::selectionCount() const {
    return 0;
}
void AccessibleLabel::addSelection(int /*startOffset*/, int /*endOffset*/) {}
void AccessibleLabel::removeSelection(int /*selectionIndex*/) {}
void AccessibleLabel::setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) {
}
int AccessibleLabel::cursorPosition() const {
    return 0;
}
void AccessibleLabel::setCursorPosition(int /*position*/) {}
void AccessibleLabel::scrollToSubstring(int /*startIndex*/, int /*endIndex*/) {}
