#include "FittingFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

class MeasuringDc {
public:
    MeasuringDc() : dc_(CreateCompatibleDC(nullptr)) {}
    ~MeasuringDc() {
        if (previous_ != nullptr) {
            SelectObject(dc_, previous_);
        }
        DeleteDC(dc_);
    }
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;

    HDC use(HFONT font) {
        HGDIOBJ was = SelectObject(dc_, font);
        if (previous_ == nullptr) {
            previous_ = was;
        }
        return dc_;
    }

private:
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

LONG widthOf(const RECT& rect) {
    return rect.right - rect.left;
}
LONG heightOf(const RECT& rect) {
    return rect.bottom - rect.top;
}

RECT needed(HDC dc, const CaptionRoom& room, LONG width) {
    RECT rect{0, 0, width, 0};
    DrawTextW(dc, room.caption.c_str(), static_cast<int>(room.caption.size()), &rect,
              room.format | DT_CALCRECT | DT_NOPREFIX);
    return rect;
}

bool fits(HDC dc, const CaptionRoom& room) {
    const RECT rect = needed(dc, room, widthOf(room.room));
    return widthOf(rect) <= widthOf(room.room) && heightOf(rect) <= heightOf(room.room);
}

// How far the font may at most be scaled with every caption still inside its room, read from
// the captions at the base size: a line's width and height grow with the size. A wrapped
// caption may take fewer lines in a smaller font, so only its widest word and one line's
// height bound it.
struct BaseMeasure {
    double largestScale = 1.0;
    bool fitsWhole = true; // every caption inside its room at the base size already
};

BaseMeasure measureAtBase(HDC dc, std::span<const CaptionRoom> rooms) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    BaseMeasure measure;
    for (const CaptionRoom& room : rooms) {
        const RECT atRoom = needed(dc, room, widthOf(room.room));
        measure.fitsWhole = measure.fitsWhole && widthOf(atRoom) <= widthOf(room.room) &&
                            heightOf(atRoom) <= heightOf(room.room);
        const bool wrapped = (room.format & DT_WORDBREAK) != 0;
        // At a width of one pixel each word takes a line of its own.
        const LONG width = wrapped ? widthOf(needed(dc, room, 1)) : widthOf(atRoom);
        const LONG height = wrapped ? metrics.tmHeight : heightOf(atRoom);
        if (width > 0) {
            measure.largestScale =
                std::min(measure.largestScale, static_cast<double>(widthOf(room.room)) / width);
        }
        if (height > 0) {
            measure.largestScale =
                std::min(measure.largestScale, static_cast<double>(heightOf(room.room)) / height);
        }
    }
    return measure;
}

} // namespace

// Each size tried makes a font and lays every caption out again, before the first frame: the
// size comes from one measurement at the base size, scaled, and as a rule only that size is
// checked.
HFONT fittingFont(const LOGFONTW& base, std::span<const CaptionRoom> rooms, int smallest) {
    MeasuringDc measuring;
    HFONT baseFont = CreateFontIndirectW(&base);
    const BaseMeasure measure = measureAtBase(measuring.use(baseFont), rooms);
    // A negative height is the characters' own, without the internal leading.
    const int baseHeight = std::abs(base.lfHeight);
    if (measure.fitsWhole || baseHeight <= smallest) {
        measuring.use(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        return baseFont;
    }
    measuring.use(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    DeleteObject(baseFont);
    // Glyphs are fitted to whole pixels at each size, so widths are only nearly in proportion
    // to it: from the estimate, a pixel larger while that still fits, else a pixel smaller
    // until one fits. As a rule one or two sizes are tried.
    int height = std::clamp(static_cast<int>(std::floor(baseHeight * measure.largestScale)),
                            smallest, baseHeight - 1);
    const auto fitsAt = [&](int pixels) {
        LOGFONTW wanted = base;
        wanted.lfHeight = -pixels;
        HFONT font = CreateFontIndirectW(&wanted);
        HDC dc = measuring.use(font);
        const bool allFit = std::all_of(rooms.begin(), rooms.end(),
                                        [dc](const CaptionRoom& room) { return fits(dc, room); });
        measuring.use(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        DeleteObject(font);
        return allFit;
    };
    if (fitsAt(height)) {
        while (height + 1 < baseHeight && fitsAt(height + 1)) {
            ++height;
        }
    } else {
        while (height > smallest) {
            --height;
            if (fitsAt(height)) {
                break;
            }
        }
    }
    LOGFONTW chosen = base;
    chosen.lfHeight = -height;
    return CreateFontIndirectW(&chosen);
}

CaptionMeasure::CaptionMeasure(HFONT font)
    : dc_(CreateCompatibleDC(nullptr)), previous_(SelectObject(dc_, font)) {}

CaptionMeasure::~CaptionMeasure() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
}

SIZE CaptionMeasure::size(const std::wstring& text) const {
    RECT needed{0, 0, 0, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    if (text.empty()) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        needed.bottom = metrics.tmHeight;
    }
    return {needed.right - needed.left, needed.bottom - needed.top};
}
