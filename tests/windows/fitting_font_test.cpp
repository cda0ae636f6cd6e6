// The Windows window's font: the size read from one measurement at the base size and scaled
// must still be the largest at which every caption fits, also where a caption only just fits or
// a wrapped caption takes fewer lines when smaller.
#include "FittingFont.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The floor for both sides of the comparison: fittingFont() receives it, and the search below
// returns it when no larger size fits.
constexpr int smallest = 6;
constexpr UINT wrapped = DT_WORDBREAK | DT_CENTER;

// The system's message font differs between machines, so the tests derive their sizes from it
// instead of fixing them.
LOGFONTW baseFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics.lfMessageFont;
}

HFONT fontOf(int height) {
    LOGFONTW font = baseFont();
    // A negative height asks for the height of the characters, a positive one for that of the
    // whole cell. The caller deletes the font.
    font.lfHeight = -height;
    return CreateFontIndirectW(&font);
}

RECT measured(int height, const CaptionRoom& room, LONG width) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = fontOf(height);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT rect{0, 0, width, 0};
    // DT_CALCRECT draws nothing and sets rect to the space needed, and DT_NOPREFIX measures an
    // ampersand as written. Wrapped text breaks at the given width.
    DrawTextW(dc, room.caption.c_str(), static_cast<int>(room.caption.size()), &rect,
              room.format | DT_CALCRECT | DT_NOPREFIX);
    // A font must not be deleted while a device context has it selected, so the previous one goes
    // back first.
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return rect;
}

bool allFit(int height, const std::vector<CaptionRoom>& rooms) {
    return std::all_of(rooms.begin(), rooms.end(), [height](const CaptionRoom& room) {
        const RECT rect = measured(height, room, room.room.right - room.room.left);
        // The width matters for wrapped captions too, because a single word wider than the room
        // widens the measured rectangle.
        return rect.right - rect.left <= room.room.right - room.room.left &&
               rect.bottom - rect.top <= room.room.bottom - room.room.top;
    });
}

// From the base size down, each size measured.
int largestFittingHeight(const std::vector<CaptionRoom>& rooms) {
    // The slow, direct search that fittingFont() is checked against. The floor itself is not
    // measured but returned whether it fits or not.
    for (int height = std::abs(baseFont().lfHeight); height > smallest; --height) {
        if (allFit(height, rooms)) {
            return height;
        }
    }
    return smallest;
}

int heightOf(HFONT font) {
    LOGFONTW chosen{};
    GetObjectW(font, sizeof chosen, &chosen);
    return std::abs(chosen.lfHeight);
}

// A room just wide and high enough for the caption on one line at the given height.
CaptionRoom roomAt(const std::wstring& caption, int height) {
    // Format 0 does not wrap, so the measured rectangle is the caption's own size.
    const CaptionRoom unbounded{{0, 0, 10000, 10000}, caption, 0};
    const RECT rect = measured(height, unbounded, 10000);
    return {{0, 0, rect.right - rect.left, rect.bottom - rect.top}, caption, 0};
}

TEST(FittingFont, IsTheLargestSizeThatFits) {
    struct Case {
        std::string name;
        std::vector<CaptionRoom> rooms;
    };
    std::vector<Case> cases{
        {"all fit at the base size", {{{0, 0, 400, 40}, L"Reassembled", 0}}},
        {"a wrapped caption that loses a line",
         {{{0, 0, 74, 28}, L"Interpret using quarnel.dll", wrapped}}},
        {"a word wider than its wrapped room", {{{0, 0, 40, 60}, L"TLBINF32.DLL", wrapped}}},
        {"nothing fits", {{{0, 0, 3, 3}, L"Reassembled", 0}}},
    };
    const int base = std::abs(baseFont().lfHeight);
    for (const wchar_t* shown : {L"Reassembled", L"Length", L"ParseDword", L"0xDDDDDDDD"}) {
        // Each height between the floor and the base gets a room that leaves nothing to spare.
        // With a base of 12 that is 7 to 11, five cases for each caption.
        for (int height = 7; height < base; ++height) {
            cases.push_back(
                {"only just fits at " + std::to_string(height) + " px", {roomAt(shown, height)}});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HFONT chosen = fittingFont(baseFont(), c.rooms, smallest);
        EXPECT_EQ(heightOf(chosen), largestFittingHeight(c.rooms));
        LOGFONTW face{};
        GetObjectW(chosen, sizeof face, &face);
        // Shrinking must keep the typeface.
        EXPECT_EQ(std::wstring(face.lfFaceName), std::wstring(baseFont().lfFaceName));
        DeleteObject(chosen);
    }
}

TEST(FittingFont, AnAutoSizeCaptionTakesTheRoomItNeeds) {
    HFONT font = fontOf(11);
    const CaptionMeasure measure(font);
    const SIZE label = measure.size(L"Label1");
    const SIZE digits = measure.size(L"89");
    const SIZE empty = measure.size(L"");
    EXPECT_GT(label.cx, digits.cx);
    EXPECT_EQ(label.cy, digits.cy);
    // Empty text takes no width but still the height of a line.
    EXPECT_EQ(empty.cx, 0);
    EXPECT_EQ(empty.cy, label.cy);
    DeleteObject(font);
}

} // namespace
