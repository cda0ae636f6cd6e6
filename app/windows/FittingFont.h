#pragma once

#include <span>
#include <string>
#include <windows.h>

// A caption and the room its control gives it, laid out with DrawText's `format`
// (DT_WORDBREAK for a caption that may take several lines).
struct CaptionRoom {
    RECT room;
    std::wstring caption;
    UINT format;
};

// The base font at the largest whole pixel height, no larger than the base's, at which every
// caption lies whole inside its room: no line wider than the room, all lines within its height.
// The height is read from the captions measured at the base size, scaled, and checked at that
// height, then a pixel smaller at a time while a caption does not fit. When even `smallest`
// pixels do not fit, `smallest`. The caller owns the font.
HFONT fittingFont(const LOGFONTW& base, std::span<const CaptionRoom> rooms, int smallest);

// Measures captions in one font, with one device context for all of them.
class CaptionMeasure {
public:
    explicit CaptionMeasure(HFONT font);
    ~CaptionMeasure();
    CaptionMeasure(const CaptionMeasure&) = delete;
    CaptionMeasure& operator=(const CaptionMeasure&) = delete;

    // The room a caption of `text` takes, on as many lines as its line breaks make; an empty
    // caption is a line high and no wider than nothing.
    SIZE size(const std::wstring& text) const;

private:
    HDC dc_;
    HGDIOBJ previous_;
};
