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
// When even `smallest` pixels do not fit, `smallest`. The caller owns the font.
HFONT fittingFont(const LOGFONTW& base, std::span<const CaptionRoom> rooms, int smallest);

// The room a caption of `text` takes in `font`, on as many lines as its line breaks make.
SIZE captionSize(HFONT font, const std::wstring& text);
