#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <span>

// A caption and the room its control gives it, laid out with the given Qt::AlignmentFlag and
// Qt::TextFlag values.
struct CaptionBox {
    QRect room;
    QString caption;
    int flags;
};

// The base font's family at the largest whole pixel size, no larger than the base, at which
// every caption lies whole inside its room, measured with the font's own metrics. When even
// the smallest size does not fit, the smallest size.
QFont fittingFont(const QFont& base, std::span<const CaptionBox> boxes);
