#include "FittingFont.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace {

constexpr int smallestPixelSize = 6;
constexpr double allowance = 0.25;

bool fitsWhole(const QFont& font, std::span<const CaptionBox> boxes) {
    const QFontMetricsF metrics(font);
    for (const CaptionBox& box : boxes) {
        const QRectF room(box.room);
        const QRectF needed = metrics.boundingRect(room, box.flags, box.caption);
        if (needed.width() > room.width() || needed.height() > room.height()) {
            return false;
        }
    }
    return true;
}

struct BaseMeasure {
    double largestScale = 1.0;
    bool fitsWhole = true; // every caption inside its room at the base size already
};

// How far the base font may at most be scaled with every caption still inside its room,
// measured at the base size: a line's width and height grow with the pixel size. A wrapped
// caption may take fewer lines in a smaller font, so only its widest line and one line's height
// bound it. 1 when nothing bounds it below the base size.
BaseMeasure measureAtBase(const QFont& base, std::span<const CaptionBox> boxes) {
    const QFontMetricsF metrics(base);
    BaseMeasure measure;
    for (const CaptionBox& box : boxes) {
        const QRectF room(box.room);
        const QRectF needed = metrics.boundingRect(room, box.flags, box.caption);
        const double height =
            (box.flags & Qt::TextWordWrap) != 0 ? metrics.height() : needed.height();
        if (needed.width() > room.width()) {
            measure.largestScale = std::min(measure.largestScale, room.width() / needed.width());
        }
        if (height > room.height()) {
            measure.largestScale = std::min(measure.largestScale, room.height() / height);
        }
        measure.fitsWhole =
            measure.fitsWhole && needed.width() <= room.width() && needed.height() <= room.height();
    }
    return measure;
}

} // namespace

// Each size tried loads a font engine and lays every caption out again, before the first frame:
// the size comes from one measurement at the base size, and then as a rule only that size is
// checked.
QFont fittingFont(const QFont& base, std::span<const CaptionBox> boxes) {
    const BaseMeasure measure = measureAtBase(base, boxes);
    if (measure.fitsWhole) {
        return base;
    }
    const int baseSize = QFontInfo(base).pixelSize();
    // Advances are rounded to whole pixels at each size, so a caption's width is only nearly in
    // proportion to the size: an allowance of a quarter of a pixel size keeps the estimate from
    // falling just below a size that fits.
    const double scaled = std::floor(baseSize * measure.largestScale + allowance);
    int size = std::clamp(static_cast<int>(scaled), smallestPixelSize, baseSize);
    QFont font = base;
    if (size < baseSize) {
        font.setPixelSize(size);
    }
    // A wrapped caption that keeps its lines, or the allowance, can need a pixel less.
    while (size > smallestPixelSize && !fitsWhole(font, boxes)) {
        font.setPixelSize(--size);
    }
    return font;
}
