#include "FittingFont.h"

#include <QFontInfo>
#include <QFontMetricsF>

namespace {

constexpr int smallestPixelSize = 6;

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

} // namespace

QFont fittingFont(const QFont& base, std::span<const CaptionBox> boxes) {
    if (fitsWhole(base, boxes)) {
        return base;
    }
    QFont font = base;
    for (int size = QFontInfo(base).pixelSize() - 1; size > smallestPixelSize; --size) {
        font.setPixelSize(size);
        if (fitsWhole(font, boxes)) {
            return font;
        }
    }
    font.setPixelSize(smallestPixelSize);
    return font;
}
