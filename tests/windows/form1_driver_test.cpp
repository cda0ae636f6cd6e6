// quarnel_test.exe driven as its user drives it, from another program, under wine with a display
// of its own: the window's controls, its focus order, each button's first and later clicks, the
// boxes, the failure report and how the program ends. Each suite runs beside the libraries of
// the folder its CTest entry copies it into.
#include "RunningProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

const std::wstring program = ownFolder() + L"\\quarnel_test.exe";

const std::string command1Prompt =
    "This function will interpret the Long using quarnel.dll into its individual bytes and then "
    "reassemble the it from those bytes using the DwordFromBytes function in the bottom "
    "textbox.";
const std::string command2Prompt =
    "This function will interpret the Long using tlbinf32.dll to read the high and low words "
    "from the Long and then the high and low bytes from the words.  Then we will reassemble the "
    "long using quarnel.dll DwordFromBytes function.";
const std::string reportEnd = "\n\nquarnel_test ends when you close this message.";

Strings cells(RunningProgram& running, int from) {
    Strings shown;
    for (int i = from; i < from + 4; ++i) {
        shown.push_back(running.text("Label1(" + std::to_string(i) + ")"));
    }
    return shown;
}

// The byte table, Text2 and Label7: all that a split command writes.
Strings splitOutputs(RunningProgram& running) {
    Strings shown = cells(running, 0);
    for (std::string& cell : cells(running, 4)) {
        shown.push_back(cell);
    }
    shown.push_back(running.text("Text2"));
    shown.push_back(running.text("Label7"));
    return shown;
}

const Strings initialSplitOutputs{"Label1", "Label1", "Label1", "Label1", "Label1",
                                  "Label1", "Label1", "Label1", "",       ""};

bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Ends a program that is still running as its user would, and says how it ended.
DWORD closed(RunningProgram& running) {
    running.closeWindow();
    return running.exitStatus().value_or(0xDEADU);
}

// ---- Against our reference libraries.

struct Place {
    const char* name;
    const char* className;
    const char* text;
    int left, top, width, height; // twips
    bool autoSize;
    bool focusStop;
};

const Place places[] = {
    {"Command1", "Button", "Interpret using quarnel.dll", 900, 585, 1230, 540, false, true},
    {"Text1", "Edit", "564512345", 1080, 135, 2700, 285, false, true},
    {"Text2", "Edit", "", 2385, 3285, 1500, 330, false, true},
    {"lblreassemble", "Static", "Reassembled", 990, 3285, 1005, 240, false, false},
    {"Label2(3)", "Static", "byte3", 1170, 2490, 390, 195, true, false},
    {"Label2(2)", "Static", "byte2", 1170, 2085, 390, 195, true, false},
    {"Label2(1)", "Static", "byte1", 1170, 1680, 390, 195, true, false},
    {"Label2(0)", "Static", "byte0", 1170, 1320, 390, 195, true, false},
    {"Label1(7)", "Static", "Label1", 2925, 2490, 480, 195, true, false},
    {"Label1(6)", "Static", "Label1", 2925, 2085, 480, 195, true, false},
    {"Label1(5)", "Static", "Label1", 2925, 1680, 480, 195, true, false},
    {"Label1(4)", "Static", "Label1", 2925, 1320, 480, 195, true, false},
    {"Label1(3)", "Static", "Label1", 2115, 2490, 480, 195, true, false},
    {"Label1(2)", "Static", "Label1", 2115, 2085, 480, 195, true, false},
    {"Label1(1)", "Static", "Label1", 2115, 1680, 480, 195, true, false},
    {"Label1(0)", "Static", "Label1", 2115, 1320, 480, 195, true, false},
    {"Command2", "Button", "Interpret using TLBINF32.DLL", 2400, 600, 1365, 525, false, true},
    {"Label3", "Static", "ParseDword", 4680, 1200, 1335, 255, false, false},
    {"txtStart", "Edit", "4", 5280, 1560, 735, 375, false, true},
    {"txtLength", "Edit", "20", 5280, 2040, 735, 285, false, true},
    {"Label4", "Static", "Start", 4680, 1680, 330, 195, true, false},
    {"Label5", "Static", "Length", 4680, 2040, 495, 195, true, false},
    {"lblResult", "Static", "Result", 4800, 2640, 450, 195, true, false},
    {"Label6", "Static", "Long", 480, 240, 360, 195, true, false},
    {"Command3", "Button", "Parse Dword", 6120, 1800, 1335, 495, false, true},
    {"Label7", "Static", "", 2400, 3720, 1575, 255, false, false},
};

// Places in twips at the display's dots per inch, 1440 twips to the inch, to the nearest pixel.
int pixels(int twips, int dpi) {
    return (twips * dpi + 720) / 1440;
}

// The window and each of its controls at its place and size, with its class, text and style.
void expectTheWindowAsItOpens(RunningProgram& running, int dpi) {
    HWND form = running.form();
    std::array<wchar_t, 32> title{};
    GetWindowTextW(form, title.data(), static_cast<int>(title.size()));
    EXPECT_EQ(utf8(title.data()), "Form1");
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, pixels(7980, dpi));
    EXPECT_EQ(client.bottom, pixels(4365, dpi));
    EXPECT_EQ(running.focused(), "Command1");
    std::size_t children = 0;
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        ++children;
    }
    EXPECT_EQ(children, std::size(places));
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const SeenControl seen = running.seen(place.name);
        EXPECT_EQ(seen.className, place.className);
        EXPECT_EQ(seen.text, place.text);
        EXPECT_EQ(seen.place.left, pixels(place.left, dpi));
        EXPECT_EQ(seen.place.top, pixels(place.top, dpi));
        if (!place.autoSize) {
            EXPECT_EQ(seen.place.right - seen.place.left, pixels(place.width, dpi));
            EXPECT_EQ(seen.place.bottom - seen.place.top, pixels(place.height, dpi));
        }
        EXPECT_EQ((seen.style & WS_TABSTOP) != 0, place.focusStop);
        if (seen.className == "Button") {
            EXPECT_EQ(seen.style & BS_TYPEMASK, BS_PUSHBUTTON); // never the default button
        } else if (seen.className == "Edit") {
            EXPECT_EQ(seen.style & (ES_READONLY | ES_MULTILINE), 0);
        } else {
            EXPECT_NE(seen.style & SS_NOPREFIX, 0); // an "&" is shown, not an access key
        }
    }
}

// At 96 dots per inch, as the tests' display has it: 15 twips to the pixel.
TEST(Reference, TheWindowOpensWithEveryControlAtItsPlace) {
    RunningProgram running(program);
    expectTheWindowAsItOpens(running, 96);
    EXPECT_EQ(closed(running), 0U);
    EXPECT_EQ(running.standardError(), "");
}

// The icon in its three images, and the version record, as Explorer reads them from the file.
TEST(Reference, TheProgramFileCarriesItsIconAndVersion) {
    HMODULE file = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file, nullptr);
    HRSRC found = FindResourceW(file, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    // A group icon: a header of three words, then one entry of 14 bytes for each image.
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(file, found)));
    const WORD count = *reinterpret_cast<const WORD*>(group + 4);
    Strings images;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = group + 6 + 14 * i;
        const WORD bits = *reinterpret_cast<const WORD*>(entry + 6);
        images.push_back(std::to_string(entry[0]) + "x" + std::to_string(entry[1]) + " " +
                         std::to_string(bits) + " bits");
    }
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (Strings{"16x16 4 bits", "32x32 1 bits", "32x32 4 bits"}));
    FreeLibrary(file);

    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
    ASSERT_NE(size, 0U);
    std::vector<BYTE> record(size);
    ASSERT_NE(GetFileVersionInfoW(program.c_str(), 0, size, record.data()), FALSE);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_NE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length),
              FALSE);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000U);
    EXPECT_EQ(fixed->dwFileVersionLS, 0U);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000U);
    const auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        return VerQueryValueW(record.data(), path.c_str(), reinterpret_cast<void**>(&text),
                              &length) != FALSE
                   ? utf8(text)
                   : std::string("(none)");
    };
    EXPECT_EQ(value(L"ProductName"), "quarnel_test");
    EXPECT_EQ(value(L"FileVersion"), "1.00");
    EXPECT_EQ(value(L"ProductVersion"), "1.00");
}

TEST(Reference, TabGoesRoundTheSevenFocusStopsAndShiftTabBack) {
    RunningProgram running(program);
    running.form();
    Strings visited;
    for (int i = 0; i < 8; ++i) {
        running.press({VK_TAB});
        visited.push_back(running.focused());
    }
    EXPECT_EQ(visited, (Strings{"Text1", "Text2", "Command2", "txtStart", "txtLength", "Command3",
                                "Command1", "Text1"}));
    running.press({VK_SHIFT, VK_TAB});
    running.press({VK_SHIFT, VK_TAB});
    EXPECT_EQ(running.focused(), "Command3");
    // Space on the focused button clicks it.
    running.press({VK_SPACE});
    EXPECT_EQ(running.closeBoxes(), Strings{});
    EXPECT_EQ(running.text("lblResult"), "679013 (0xA5C65)");
    EXPECT_EQ(closed(running), 0U);
}

struct SplitCase {
    const char* text;
    Strings outputs; // decimal cells, hex cells, Text2, Label7
};

const SplitCase splitCases[] = {
    {"564512345", {"89", "198", "165", "33", "59", "C6", "A5", "21", "564512345", "0x21A5C659"}},
    {"0", {"0", "0", "0", "0", "00", "00", "00", "00", "0", "0x00000000"}},
    {"-1", {"255", "255", "255", "255", "FF", "FF", "FF", "FF", "-1", "0xFFFFFFFF"}},
    {"65536", {"0", "0", "1", "0", "00", "00", "01", "00", "65536", "0x00010000"}},
    {"2147483647",
     {"255", "255", "255", "127", "FF", "FF", "FF", "7F", "2147483647", "0x7FFFFFFF"}},
    {"-2147483648", {"0", "0", "0", "128", "00", "00", "00", "80", "-2147483648", "0x80000000"}},
};

struct Button {
    const char* name;
    const std::string* prompt;
};
const Button splitButtons[] = {{"Command1", &command1Prompt}, {"Command2", &command2Prompt}};

// The box first, with nothing written yet; the later clicks show none.
TEST(Reference, EachSplitButtonExplainsItselfOnceAndFillsTheTable) {
    for (const Button& button : splitButtons) {
        SCOPED_TRACE(button.name);
        RunningProgram running(program);
        running.form();
        const SIZE before = [&] {
            const RECT place = running.seen("Label1(0)").place;
            return SIZE{place.right - place.left, place.bottom - place.top};
        }();
        running.type("Text2", "typed by the user");
        running.click(button.name);
        const std::optional<SeenBox> box = running.box();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->title, "quarnel_test");
        EXPECT_EQ(box->text, *button.prompt);
        EXPECT_EQ(box->buttons, Strings{"OK"});
        EXPECT_FALSE(box->icon);
        EXPECT_TRUE(box->modal);
        EXPECT_EQ(cells(running, 0), (Strings{"Label1", "Label1", "Label1", "Label1"}));
        running.close(*box);
        EXPECT_EQ(splitOutputs(running), splitCases[0].outputs);
        // The decimal cell of byte0 now reads "89": an auto-size label takes its new caption's
        // size.
        const RECT after = running.seen("Label1(0)").place;
        EXPECT_LT(after.right - after.left, before.cx);
        EXPECT_EQ(after.bottom - after.top, before.cy);
        for (const SplitCase& c : splitCases) {
            SCOPED_TRACE(c.text);
            running.type("Text1", c.text);
            running.click(button.name);
            EXPECT_EQ(running.closeBoxes(), Strings{});
            EXPECT_EQ(splitOutputs(running), c.outputs);
        }
        EXPECT_EQ(closed(running), 0U);
        EXPECT_TRUE(hasLine(running.standardError(), "quarnel_test: quarnel loaded from " +
                                                         utf8(ownFolder()) + "\\quarnel.dll"))
            << running.standardError();
    }
}

TEST(Reference, TheSplitButtonsExplainThemselvesIndependently) {
    RunningProgram running(program);
    running.form();
    Strings boxes;
    for (const char* button : {"Command1", "Command2", "Command1", "Command2"}) {
        running.click(button);
        for (std::string& text : running.closeBoxes()) {
            boxes.push_back(text);
        }
    }
    EXPECT_EQ(boxes, (Strings{command1Prompt, command2Prompt}));
    EXPECT_EQ(closed(running), 0U);
}

// Inside a command's box, a click of another button, or of the same one, and a request to close
// the window do nothing: the command runs to its end alone, and the window stays.
TEST(Reference, NothingElseHappensWhileACommandRuns) {
    RunningProgram running(program);
    HWND form = running.form();
    running.click("Command1");
    const std::optional<SeenBox> box = running.box();
    ASSERT_TRUE(box);
    PostMessageW(running.control("Command3"), BM_CLICK, 0, 0);
    PostMessageW(running.control("Command2"), BM_CLICK, 0, 0);
    PostMessageW(running.control("Command1"), BM_CLICK, 0, 0);
    PostMessageW(form, WM_CLOSE, 0, 0);
    running.settle();
    EXPECT_EQ(running.box()->handle, box->handle); // no second box over the first
    running.close(*box);
    EXPECT_EQ(running.closeBoxes(), Strings{});
    EXPECT_EQ(running.text("lblResult"), "Result");
    EXPECT_EQ(splitOutputs(running), splitCases[0].outputs);
    EXPECT_NE(IsWindow(form), FALSE);
    EXPECT_EQ(closed(running), 0U);
}

TEST(Reference, ParseDwordShowsItsResult) {
    const struct {
        const char* value;
        const char* start;
        const char* length;
        const char* result;
    } cases[] = {
        {"564512345", "4", "20", "679013 (0xA5C65)"},
        {"564512345", "0", "0", "0 (0x0)"},
        {"abc", "", "x", "0 (0x0)"},
    };
    RunningProgram running(program);
    running.form();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        running.type("Text1", c.value);
        running.type("txtStart", c.start);
        running.type("txtLength", c.length);
        running.click("Command3");
        EXPECT_EQ(running.closeBoxes(), Strings{});
        EXPECT_EQ(running.text("lblResult"), c.result);
        EXPECT_EQ(splitOutputs(running), initialSplitOutputs);
    }
    EXPECT_EQ(closed(running), 0U);
}

// Each ends the program: one program for each.
TEST(Reference, AnUnreadableTextEndsTheProgramThroughTheReport) {
    const struct {
        const char* button;
        const char* field;
        const char* text;
        std::string report;
    } cases[] = {
        {"Command1", "Text1", "abc",
         "Not a number\n\nThe text \"abc\" in Text1 (\"Long\") cannot be read as a number."},
        {"Command1", "Text1", "",
         "Not a number\n\nThe text \"\" in Text1 (\"Long\") cannot be read as a number."},
        {"Command2", "Text1", "2147483648",
         "Out of range\n\nThe number \"2147483648\" in Text1 (\"Long\") lies outside the range "
         "of a Long (-2147483648 to 2147483647)."},
        {"Command3", "txtLength", "300",
         "Out of range\n\nThe number \"300\" in txtLength (\"Length\") lies outside the range of "
         "a Byte (0 to 255)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with \"" + c.text + "\"");
        RunningProgram running(program);
        running.form();
        running.type(c.field, c.text);
        running.click(c.button);
        if (std::string(c.button) != "Command3") {
            const std::optional<SeenBox> explanation = running.box();
            ASSERT_TRUE(explanation);
            running.close(*explanation);
        }
        const std::optional<SeenBox> report = running.box();
        ASSERT_TRUE(report);
        EXPECT_EQ(report->title, "quarnel_test");
        EXPECT_EQ(report->text, c.report + reportEnd);
        EXPECT_EQ(report->buttons, Strings{"OK"});
        EXPECT_FALSE(report->icon);
        EXPECT_TRUE(report->modal);
        // What was written stays; the window is still there behind the report.
        EXPECT_EQ(splitOutputs(running), initialSplitOutputs);
        EXPECT_EQ(running.text("lblResult"), "Result");
        running.close(*report);
        EXPECT_EQ(running.exitStatus(), 1U);
        const std::string error = running.standardError();
        EXPECT_TRUE(hasLine(error, "quarnel_test: " + c.report.substr(0, c.report.find('\n'))))
            << error;
        EXPECT_TRUE(hasLine(error, "quarnel_test: quarnel_test ends when you close this message."))
            << error;
    }
}

// A developer copies the report: its text can be selected, and Ctrl+C takes all of it.
TEST(Reference, TheReportCanBeSelectedAndCopiedWhole) {
    RunningProgram running(program);
    running.form();
    running.type("Text1", "12abc");
    running.click("Command1");
    running.close(*running.box());
    const std::optional<SeenBox> report = running.box();
    ASSERT_TRUE(report);
    HWND text = FindWindowExW(report->handle, nullptr, L"Edit", nullptr);
    ASSERT_NE(text, nullptr) << report->title << ": " << report->text;
    EXPECT_NE(GetWindowLongW(text, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_NE(IsWindowEnabled(text), FALSE);
    // Part of it selected, as with the mouse.
    SendMessageW(text, EM_SETSEL, 0, 3);
    SetForegroundWindow(report->handle);
    if (OpenClipboard(nullptr) != FALSE) {
        EmptyClipboard();
        CloseClipboard();
    }
    running.press({VK_CONTROL, 'C'}, report->handle);
    std::string copied;
    if (OpenClipboard(nullptr) != FALSE) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
            copied = utf8(static_cast<const wchar_t*>(GlobalLock(data)));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    std::erase(copied, '\r');
    EXPECT_EQ(copied, report->text);
    running.close(*report);
    EXPECT_EQ(running.exitStatus(), 1U);
}

TEST(Reference, ClosingTheWindowEndsTheProgram) {
    RunningProgram running(program);
    running.form();
    EXPECT_EQ(closed(running), 0U);
}

// A display of 144 dots per inch: every place and size in twips half as large again in pixels.
TEST(HighDpi, TheWindowAndItsControlsScaleWithTheDisplay) {
    RunningProgram running(program);
    expectTheWindowAsItOpens(running, 144);
    running.click("Command1");
    EXPECT_EQ(running.closeBoxes(), Strings{command1Prompt});
    EXPECT_EQ(splitOutputs(running), splitCases[0].outputs);
    EXPECT_EQ(closed(running), 0U);
}

// ---- Against missing and broken libraries.

struct Stop {
    const char* button;
    std::string report;    // how the report begins
    Strings outputs;       // the split outputs once it has stopped
    std::string code = {}; // the system's error code that the report gives
};

bool isPrompt(const std::string& text) {
    return text == command1Prompt || text == command2Prompt;
}

void expectStop(const Stop& stop, const std::wstring& currentFolder = {}) {
    SCOPED_TRACE(stop.button);
    RunningProgram running(program, currentFolder);
    running.form();
    running.click(stop.button);
    std::optional<SeenBox> box = running.box();
    while (box && isPrompt(box->text)) {
        running.close(*box);
        box = running.box();
    }
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text.starts_with(stop.report)) << box->text;
    EXPECT_NE(box->text.find(stop.code), std::string::npos) << box->text;
    EXPECT_EQ(splitOutputs(running), stop.outputs);
    running.close(*box);
    EXPECT_EQ(running.exitStatus(), 1U);
    EXPECT_TRUE(hasLine(running.standardError(),
                        "quarnel_test: " + stop.report.substr(0, stop.report.find('\n'))))
        << running.standardError();
}

// The system's words vary (wine says "Module not found."); its number does not.
const std::string noQuarnel = "Library cannot be loaded\n\nThe library quarnel.dll could not be "
                              "loaded.\n\nThe loader said: ";
const std::string moduleNotFound = "(error 126)";

TEST(MissingLibraries, EachCommandStopsThroughTheReport) {
    expectStop({"Command1", noQuarnel, initialSplitOutputs, moduleNotFound});
    expectStop({"Command2",
                "Library cannot be loaded\n\nThe library TLBINF32.DLL could not be loaded.",
                initialSplitOutputs, moduleNotFound});
    expectStop({"Command3", noQuarnel, initialSplitOutputs, moduleNotFound});
}

// From a folder with no libraries, started where our reference libraries are: the current
// folder is never searched.
TEST(CurrentFolder, ALibraryThereIsNotLoaded) {
    const char* folder = std::getenv("QUARNEL_TEST_CURRENT_FOLDER");
    ASSERT_NE(folder, nullptr);
    expectStop({"Command1", noQuarnel, initialSplitOutputs, moduleNotFound}, windowsPath(folder));
}

TEST(WithoutByte2, Command1StopsAfterTwoRows) {
    expectStop({"Command1",
                "Function not found\n\nThe function Byte2 was not found in the library "
                "quarnel.dll.\n\nThe loader said: ",
                {"89", "198", "Label1", "Label1", "59", "C6", "Label1", "Label1", "", ""},
                "(error 127)"});
}

// Faults that no report can follow: the program names the call on standard error and ends.
TEST(CrashInDwordFromBytes, TheCallIsNamedAndTheProgramEndsWithTheException) {
    RunningProgram running(program);
    running.form();
    running.click("Command1");
    running.close(*running.box());
    EXPECT_EQ(running.exitStatus(), 0xC0000005U);
    const std::string error = running.standardError();
    EXPECT_TRUE(hasLine(error, "quarnel_test: DwordFromBytes(89, 198, 165, 33) in " +
                                   utf8(ownFolder()) +
                                   "\\quarnel.dll crashed: exception 0xC0000005 (access "
                                   "violation)"))
        << error;
}

#ifdef _WIN64
TEST(ExceptionFromByte0, TheReportNamesTheFunctionAndItsWords) {
    RunningProgram running(program);
    running.form();
    running.click("Command1");
    const Strings texts = running.closeBoxes();
    ASSERT_EQ(texts.size(), 2U) << running.standardError();
    EXPECT_TRUE(texts[1].starts_with("Library failure\n\nThe function Byte0 in the library " +
                                     utf8(ownFolder()) +
                                     "\\quarnel.dll threw an exception: Byte0 cannot split "
                                     "564512345"))
        << texts[1];
    EXPECT_EQ(running.exitStatus(), 1U);
}
#else
// A 32-bit library built with mingw-w64's static runtime unwinds with tables of its own, which
// know none of the program's frames: its exception cannot reach the program's handler, and the
// C++ runtime aborts. The call is named all the same.
TEST(ExceptionFromByte0, TheCallIsNamedWhereTheExceptionCannotBeCaught) {
    RunningProgram running(program);
    running.form();
    running.click("Command1");
    EXPECT_EQ(running.closeBoxes(), Strings{command1Prompt});
    EXPECT_EQ(running.exitStatus(), 3U);
    EXPECT_TRUE(hasLine(running.standardError(), "quarnel_test: Byte0(564512345) in " +
                                                     utf8(ownFolder()) +
                                                     "\\quarnel.dll crashed: abort() (SIGABRT)"))
        << running.standardError();
}
#endif

TEST(ExitInByte0, TheCallIsNamedAndTheProgramEndsWithStatus70) {
    RunningProgram running(program);
    running.form();
    running.click("Command1");
    running.close(*running.box());
    EXPECT_EQ(running.exitStatus(), 70U);
    EXPECT_TRUE(
        hasLine(running.standardError(), "quarnel_test: Byte0(564512345) in " + utf8(ownFolder()) +
                                             "\\quarnel.dll called exit(); ending with status 70"))
        << running.standardError();
}

// ---- The installer, as a user runs it without its pages: installed, started, uninstalled.

namespace fs = std::filesystem;

// Runs a program to its end; its exit status.
DWORD runToEnd(std::wstring commandLine) {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &start, &process) == FALSE) {
        ADD_FAILURE() << "cannot start " << utf8(commandLine);
        return 0xDEADU;
    }
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 0xDEADU;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

// The installer's folder in the Start menu, of all users or of the user, as the installer finds
// it may write to.
std::vector<fs::path> startMenuFolders() {
    std::vector<fs::path> folders;
    for (const int which : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        std::array<wchar_t, MAX_PATH> folder{};
        SHGetFolderPathW(nullptr, which, nullptr, SHGFP_TYPE_CURRENT, folder.data());
        folders.push_back(fs::path(folder.data()) / L"quarnel_test");
    }
    return folders;
}

bool inStartMenu(const wchar_t* entry) {
    const std::vector<fs::path> folders = startMenuFolders();
    return std::any_of(folders.begin(), folders.end(),
                       [entry](const fs::path& folder) { return fs::exists(folder / entry); });
}

// In either view of the registry: the installer is a 32-bit program, whichever program it
// installs.
bool hasKey(HKEY root, const wchar_t* path) {
    for (const auto view :
         {static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ | view, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            return true;
        }
    }
    return false;
}

TEST(Installer, InstallsRunsAndUninstallsLeavingNothingBehind) {
    const char* installer = std::getenv("QUARNEL_TEST_INSTALLER");
    ASSERT_NE(installer, nullptr);
    const fs::path folder = fs::temp_directory_path() / L"quarnel_test installed";
    fs::remove_all(folder);
    // A silent install; /D= comes last and takes the rest of the line, blanks and all.
    ASSERT_EQ(runToEnd(L"\"" + windowsPath(installer) + L"\" /S /D=" + folder.wstring()), 0U);
    for (const wchar_t* file :
         {L"quarnel_test.exe", L"quarnel.dll", L"TLBINF32.DLL", L"Uninstall.exe"}) {
        EXPECT_TRUE(fs::exists(folder / file)) << utf8(file);
    }
    EXPECT_TRUE(inStartMenu(L"quarnel_test.lnk"));
    const wchar_t* uninstallKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quarnel_test";
    EXPECT_TRUE(hasKey(HKEY_LOCAL_MACHINE, uninstallKey));

    {
        // The installed program, with the libraries installed beside it.
        RunningProgram running((folder / L"quarnel_test.exe").wstring());
        running.form();
        running.click("Command1");
        EXPECT_EQ(running.closeBoxes(), Strings{command1Prompt});
        EXPECT_EQ(running.text("Label7"), "0x21A5C659");
        EXPECT_EQ(closed(running), 0U);
        EXPECT_TRUE(hasLine(running.standardError(), "quarnel_test: quarnel loaded from " +
                                                         utf8((folder / L"quarnel.dll").wstring())))
            << running.standardError();
    }

    // The uninstaller copies itself away and goes on from there, after the copy we started
    // has ended: what it takes away is waited for.
    EXPECT_EQ(runToEnd(L"\"" + (folder / L"Uninstall.exe").wstring() + L"\" /S"), 0U);
    const std::vector<fs::path> menus = startMenuFolders();
    const wchar_t* vendorKey = L"Software\\The quarnel_test developers";
    const auto allGone = [&] {
        return !fs::exists(folder) &&
               std::none_of(menus.begin(), menus.end(),
                            [](const fs::path& menu) { return fs::exists(menu); }) &&
               !hasKey(HKEY_LOCAL_MACHINE, uninstallKey) && !hasKey(HKEY_LOCAL_MACHINE, vendorKey);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!allGone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(fs::exists(folder));
    for (const fs::path& menu : menus) {
        EXPECT_FALSE(fs::exists(menu)) << utf8(menu.wstring());
    }
    EXPECT_FALSE(hasKey(HKEY_LOCAL_MACHINE, uninstallKey));
    EXPECT_FALSE(hasKey(HKEY_LOCAL_MACHINE, vendorKey));
}

} // namespace
