#pragma once

#include <QPushButton>

class QStyleOptionButton;

// A push button with a Tag text, whose caption is drawn literally (an "&" is shown, never an
// access key) and broken into lines where it is wider than the button.
class CommandButton : public QPushButton {
    Q_OBJECT

public:
    CommandButton(const QString& caption, QWidget* parent);

    QString tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    // Where the caption is drawn, and how.
    static constexpr int captionFlags = Qt::AlignCenter | Qt::TextWordWrap;
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString tag_;
};
