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
// every caption lies whole inside its room. The size is read from the captions measured at the
// base size, scaled, and checked with the font's own metrics at that size, then a pixel smaller
// at a time while a caption does not fit. When even the smallest size does not fit, the
// smallest size.
QFont fittingFont(const QFont& base, std::span<const CaptionBox> boxes);
