#include "FittingFont.h"

#include <algorithm>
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

bool fits(HDC dc, const CaptionRoom& room) {
    RECT needed{0, 0, room.room.right - room.room.left, 0};
    DrawTextW(dc, room.caption.c_str(), static_cast<int>(room.caption.size()), &needed,
              room.format | DT_CALCRECT | DT_NOPREFIX);
    return needed.right - needed.left <= room.room.right - room.room.left &&
           needed.bottom - needed.top <= room.room.bottom - room.room.top;
}

} // namespace

HFONT fittingFont(const LOGFONTW& base, std::span<const CaptionRoom> rooms, int smallest) {
    MeasuringDc measuring;
    LOGFONTW wanted = base;
    // A negative height is the characters' own, without the internal leading.
    int height = std::abs(base.lfHeight);
    while (true) {
        wanted.lfHeight = -height;
        HFONT font = CreateFontIndirectW(&wanted);
        HDC dc = measuring.use(font);
        const bool allFit = std::all_of(rooms.begin(), rooms.end(),
                                        [dc](const CaptionRoom& room) { return fits(dc, room); });
        if (allFit || height <= smallest) {
            measuring.use(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
            return font;
        }
        measuring.use(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        DeleteObject(font);
        --height;
    }
}

SIZE captionSize(HFONT font, const std::wstring& text) {
    MeasuringDc measuring;
    HDC dc = measuring.use(font);
    RECT needed{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    if (text.empty()) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        needed.bottom = metrics.tmHeight;
    }
    return {needed.right - needed.left, needed.bottom - needed.top};
}
