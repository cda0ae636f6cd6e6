// The three commands on a form in memory, in every build: what they read and write, in which
// order, and where they stop. Each suite runs against the library folder its CTest entry gives
// it (LD_LIBRARY_PATH, or on Windows a copy of this test beside that folder's DLLs).
#include "Commands.h"
#include "Failure.h"
#include "LoadedLibraries.h"
#include "MemoryForm.h"
#include "PlatformLibrary.h"
#include "Reassembly.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Command = void (*)(commands::Form&);

// The platform decides prefix and suffix, so the same expectations hold on Windows and elsewhere.
const std::string quarnelFile = platform::libraryFileName("quarnel");
const std::string tlbinf32File = platform::libraryFileName("TLBINF32");

// Both prompts are compared whole with the box text, so a change of wording or spacing in the
// commands must be repeated here.
const std::string command1Prompt =
    "This function will interpret the Long using quarnel.dll into its individual bytes and then "
    "reassemble the it from those bytes using the DwordFromBytes function in the bottom "
    "textbox.";
const std::string command2Prompt =
    "This function will interpret the Long using tlbinf32.dll to read the high and low words "
    "from the Long and then the high and low bytes from the words.  Then we will reassemble the "
    "long using quarnel.dll DwordFromBytes function.";

// In the order of MemoryForm::splitOutputs(): eight cells, then Text2 and Label7, which start
// empty.
const Strings initialSplitOutputs{"Label1", "Label1", "Label1", "Label1", "Label1",
                                  "Label1", "Label1", "Label1", "",       ""};

// Runs the command; the failure it stopped with, if any.
std::optional<Failure> run(Command command, MemoryForm& form) {
    // Catches Failure and nothing else; another exception leaves the helper and fails the test
    // that called it.
    try {
        command(form);
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// Evaluated for assertion messages, where the optional may well be empty.
std::string reportOf(const std::optional<Failure>& failure) {
    return failure ? failure->report() : "(no failure)";
}

struct Named {
    const char* name;
    Command command;
    const char* button;
    // Points at a string with static storage defined above, so copying a row does not copy the
    // prompt.
    const std::string* prompt;
};
const Named splitCommands[] = {
    {"Command1", commands::interpretUsingQuarnel, "Command1", &command1Prompt},
    {"Command2", commands::interpretUsingTlbinf32, "Command2", &command2Prompt},
};

// ---- Against our reference libraries.

struct SplitCase {
    // One input and the outputs it must lead to. Both cell lists run from byte 0, the lowest, to
    // byte 3; label7 is the hex form of the number in text2.
    const char* text;
    Strings decimal;
    Strings hex;
    const char* text2;
    const char* label7;
};

// 564512345 is 0x21A5C659: 0x59 is 89, 0xC6 is 198, 0xA5 is 165 and 0x21 is 33. The last row shows
// that the text is read as a number first: "2.5e2" becomes 250, or 0xFA, and Text2 shows "250"
// while Text1 keeps what was typed.
const SplitCase splitCases[] = {
    {"564512345", {"89", "198", "165", "33"}, {"59", "C6", "A5", "21"}, "564512345", "0x21A5C659"},
    {"0", {"0", "0", "0", "0"}, {"00", "00", "00", "00"}, "0", "0x00000000"},
    {"-1", {"255", "255", "255", "255"}, {"FF", "FF", "FF", "FF"}, "-1", "0xFFFFFFFF"},
    {"65536", {"0", "0", "1", "0"}, {"00", "00", "01", "00"}, "65536", "0x00010000"},
    {"2147483647",
     {"255", "255", "255", "127"},
     {"FF", "FF", "FF", "7F"},
     "2147483647",
     "0x7FFFFFFF"},
    {"-2147483648", {"0", "0", "0", "128"}, {"00", "00", "00", "80"}, "-2147483648", "0x80000000"},
    {"16843009", {"1", "1", "1", "1"}, {"01", "01", "01", "01"}, "16843009", "0x01010101"},
    {"2.5e2", {"250", "0", "0", "0"}, {"FA", "00", "00", "00"}, "250", "0x000000FA"},
};

TEST(Reference, BothSplitsFillTheTableAndReassemble) {
    for (const Named& command : splitCommands) {
        for (const SplitCase& c : splitCases) {
            SCOPED_TRACE(std::string(command.name) + " on " + c.text);
            // A new form per case has empty Tags, which is why exactly one box is expected each
            // time.
            MemoryForm form;
            form["Text1"] = c.text;
            // Text that the reassembly must overwrite, so a command that left Text2 alone would be
            // noticed.
            form["Text2"] = "typed by the user";
            const std::optional<Failure> failure = run(command.command, form);
            EXPECT_FALSE(failure) << reportOf(failure);
            EXPECT_EQ(form.boxes(), Strings{*command.prompt});
            EXPECT_EQ(form.decimalCells(), c.decimal);
            EXPECT_EQ(form.hexCells(), c.hex);
            EXPECT_EQ(form["Text2"], c.text2);
            EXPECT_EQ(form["Label7"], c.label7);
            EXPECT_EQ(form["Text1"], c.text);
            EXPECT_EQ(form.tagOf(command.button), "shown");
        }
    }
}

TEST(Reference, EachButtonExplainsItselfFirstAndOnce) {
    // One form serves both commands, which shows that the marker belongs to the button: Command1's
    // Tag does not silence Command2.
    MemoryForm form;
    for (const Named& command : splitCommands) {
        SCOPED_TRACE(command.name);
        // Makes the first three lines below belong to this command. The boxes are not cleared,
        // since the last check counts them over all four runs.
        form.clearLog();
        ASSERT_FALSE(run(command.command, form));
        // The Tag is read, the box shown and the Tag set before anything else.
        const Strings& log = form.log();
        // Guards the iterator arithmetic in the next check, which needs three lines to exist.
        ASSERT_GE(log.size(), 3U);
        EXPECT_EQ(Strings(log.begin(), log.begin() + 3),
                  (Strings{std::string(command.button) + " Tag?", "box: " + *command.prompt,
                           std::string(command.button) + " Tag = shown"}));
        // 65536 is 0x00010000, so the table changes to 0, 0, 1, 0. That proves the second run did
        // its work, and the box list at the end proves it did so without explaining itself again.
        form["Text1"] = "65536";
        ASSERT_FALSE(run(command.command, form));
        EXPECT_EQ(form.decimalCells(), (Strings{"0", "0", "1", "0"}));
    }
    EXPECT_EQ(form.boxes(), (Strings{command1Prompt, command2Prompt}));
}

TEST(Reference, ATagOtherThanEmptyShowsNoBox) {
    for (const Named& command : splitCommands) {
        SCOPED_TRACE(command.name);
        MemoryForm form;
        // The text differs from the "shown" that a command writes, so finding it unchanged
        // afterwards also proves that the Tag was not set again.
        form.tagOf(command.button) = "anything";
        ASSERT_FALSE(run(command.command, form));
        EXPECT_EQ(form.boxes(), Strings{});
        EXPECT_EQ(form.tagOf(command.button), "anything");
        // Text1 is not set in this test; the number comes from the initial text in the control
        // table.
        EXPECT_EQ(form["Text2"], "564512345");
    }
}

TEST(Reference, BothSplitsShowTheSameTable) {
    // Values on both sides of the byte, word and sign limits. The lowest Long is written as a
    // subtraction because 2147483648 does not fit an int.
    std::vector<std::int32_t> values{
        0,     1,     -1,     255,    256,       65535,      65536,
        32767, 32768, -32768, -32769, 564512345, 2147483647, -2147483647 - 1};
    // A fixed seed gives the same 300 values in each run, so a failure can be repeated. The
    // unsigned arithmetic wraps modulo 2^32: the first step gives 21562465348, which wraps to
    // 87628868. The cast turns results of 2^31 and above into negative Longs.
    std::uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        state = state * 1664525U + 1013904223U;
        values.push_back(static_cast<std::int32_t>(state));
    }
    MemoryForm form;
    for (const std::int32_t value : values) {
        SCOPED_TRACE(value);
        form["Text1"] = std::to_string(value);
        ASSERT_FALSE(run(commands::interpretUsingQuarnel, form));
        const Strings byBytes = form.splitOutputs();
        // Index 8 of the split outputs is Text2, the reassembled number, so this ties the table to
        // the input before the second command is compared with it.
        EXPECT_EQ(byBytes[8], std::to_string(value));
        // Emptied so that a matching Text2 below must have been written by the second command.
        form["Text2"].clear();
        ASSERT_FALSE(run(commands::interpretUsingTlbinf32, form));
        EXPECT_EQ(form.splitOutputs(), byBytes);
    }
}

TEST(Reference, ParseDwordShowsItsResultAndTouchesNothingElse) {
    // In the first row, shifting 0x21A5C659 right by 4 and keeping 20 bits gives 0xA5C65, which is
    // 679013. The last row shows that this command takes unreadable text as 0, where the split
    // commands stop with a failure.
    const struct {
        const char* value;
        const char* start;
        const char* length;
        const char* caption;
    } cases[] = {
        {"564512345", "4", "20", "679013 (0xA5C65)"},
        {"564512345", "0", "0", "0 (0x0)"},
        {"abc", "", "x", "0 (0x0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + ", " + c.start + ", " + c.length);
        MemoryForm form;
        form["Text1"] = c.value;
        form["txtStart"] = c.start;
        form["txtLength"] = c.length;
        const std::optional<Failure> failure = run(commands::parseDword, form);
        EXPECT_FALSE(failure) << reportOf(failure);
        EXPECT_EQ(form["lblResult"], c.caption);
        EXPECT_EQ(form.boxes(), Strings{});
        EXPECT_EQ(form.splitOutputs(), initialSplitOutputs);
        // Unlike the split commands, this one leaves its button's Tag empty, in keeping with the
        // absence of a box.
        EXPECT_EQ(form.tagOf("Command3"), "");
    }
}

// An unreadable Long stops a split command after its box: the marker is set, nothing else
// written.
TEST(Reference, AnUnreadableLongStopsASplitAfterItsBox) {
    // The "%" marks where the typed text goes; it is filled in for each case below. The report
    // ends with the name of the running program, here the test itself.
    const std::string notANumber =
        "Not a number\n\nThe text \"%\" in Text1 (\"Long\") cannot be read as a number.\n\n"
        "quarnel_test ends when you close this message.";
    const std::string outOfRange =
        "Out of range\n\nThe number \"%\" in Text1 (\"Long\") lies outside the range of a Long "
        "(-2147483648 to 2147483647).\n\nquarnel_test ends when you close this message.";
    // A number with trailing text is refused as a whole, not cut at "12". "1e400" is beyond a
    // double yet still reported as out of range, not as unreadable. "2147483647.5" also fails:
    // rounding the half to even would give 2147483648, one above the largest Long.
    const struct {
        const char* text;
        const std::string* report;
    } cases[] = {
        {"", &notANumber},      {"abc", &notANumber},          {"12abc", &notANumber},
        {"0x10", &notANumber},  {"2147483648", &outOfRange},   {"-2147483649", &outOfRange},
        {"1e400", &outOfRange}, {"2147483647.5", &outOfRange},
    };
    for (const Named& command : splitCommands) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command.name) + " on \"" + c.text + "\"");
            MemoryForm form;
            form["Text1"] = c.text;
            const std::optional<Failure> failure = run(command.command, form);
            // Must be an ASSERT, because the lines below dereference the optional.
            ASSERT_TRUE(failure);
            std::string report = *c.report;
            report.replace(report.find('%'), 1, c.text);
            EXPECT_EQ(failure->report(), report);
            EXPECT_EQ(form.boxes(), Strings{*command.prompt});
            EXPECT_EQ(form.tagOf(command.button), "shown");
            // The box and the marker come before Text1 is read, so they have happened, but the
            // table and the reassembly still show their starting texts.
            EXPECT_EQ(form.splitOutputs(), initialSplitOutputs);
        }
    }
}

// The reassembly reads the four cells, then converts them from byte3 down: of several unreadable
// cells the report names the highest, and Text2 and Label7 stay as they were.
TEST(Reference, TheReassemblyNamesTheHighestUnreadableCell) {
    // Cells are listed from byte 0 up. In the second row both "zero" and "two" are unreadable and
    // the report names row 2; in the third, "256" in row 3 is reported ahead of "zero" in row 0,
    // although the kind of failure differs.
    const struct {
        Strings cells;
        const char* report;
    } cases[] = {
        {{"Label1", "Label1", "Label1", "Label1"},
         "Not a number\n\nThe text \"Label1\" in Label1(3) (decimal cell of byte3) cannot be read "
         "as a number."},
        {{"zero", "1", "two", "3"},
         "Not a number\n\nThe text \"two\" in Label1(2) (decimal cell of byte2) cannot be read as "
         "a number."},
        {{"zero", "1", "2", "256"},
         "Out of range\n\nThe number \"256\" in Label1(3) (decimal cell of byte3) lies outside the "
         "range of a Byte (0 to 255)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        MemoryForm form;
        for (std::size_t row = 0; row < 4; ++row) {
            // Builds the names of the control table, "Label1(0)" to "Label1(3)", which are the
            // decimal cells.
            form["Label1(" + std::to_string(row) + ")"] = c.cells[row];
        }
        const std::optional<Failure> failure = run(commands::reassemble, form);
        ASSERT_TRUE(failure);
        // Compares the beginning only, since the report goes on with a closing sentence.
        EXPECT_TRUE(failure->report().starts_with(c.report)) << failure->report();
        // This is the whole log: the four reads are finished before the first conversion can fail,
        // and no write follows.
        EXPECT_EQ(form.log(), (Strings{"Label1(0)?", "Label1(1)?", "Label1(2)?", "Label1(3)?"}));
    }
}

TEST(Reference, ParseDwordStopsAtTheFirstFieldOutOfRange) {
    // Each field is read and checked before the next is read, so the reads tell where the command
    // stopped. With 300 in both Start and Length, Start is named and Length is not read. A Byte
    // ends at 255, and "255.5" is refused because the half would round to the even 256.
    const struct {
        const char* value;
        const char* start;
        const char* length;
        const char* field;
        Strings reads;
    } cases[] = {
        {"1", "4", "300", "txtLength (\"Length\")", {"Text1?", "txtStart?", "txtLength?"}},
        {"1", "300", "300", "txtStart (\"Start\")", {"Text1?", "txtStart?"}},
        {"1", "256", "1", "txtStart (\"Start\")", {"Text1?", "txtStart?"}},
        {"1", "1", "-1", "txtLength (\"Length\")", {"Text1?", "txtStart?", "txtLength?"}},
        {"1", "1", "255.5", "txtLength (\"Length\")", {"Text1?", "txtStart?", "txtLength?"}},
        {"2147483648", "300", "300", "Text1 (\"Long\")", {"Text1?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + ", " + c.start + ", " + c.length);
        MemoryForm form;
        form["Text1"] = c.value;
        form["txtStart"] = c.start;
        form["txtLength"] = c.length;
        const std::optional<Failure> failure = run(commands::parseDword, form);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), Failure::Kind::outOfRange);
        EXPECT_EQ(failure->field(), c.field);
        EXPECT_EQ(form.log(), c.reads);
        EXPECT_EQ(form["lblResult"], "Result");
    }
}

// ---- Against the recording libraries: the calls and the window's reads and writes in one
// order.

// Adds to the form's log, before each of its own lines, the calls logged meanwhile.
void interleaveCalls(MemoryForm& form) {
    const std::string files[] = {quarnelFile, tlbinf32File};
    // The call logs grow for as long as the process lives, and several tests may share a process.
    // Starting from the present sizes keeps earlier calls out of this form's log. A library not
    // loaded yet has an empty log and starts at 0.
    std::vector<std::size_t> seen;
    for (const std::string& file : files) {
        seen.push_back(callLogOf(file).size());
    }
    // The lambda owns copies of both lists because it outlives this function, and it is mutable so
    // that the positions advance from one form line to the next.
    form.beforeEach = [files, seen](Strings& log) mutable {
        // Calls made between the same two form lines are grouped by file, quarnel's first, rather
        // than by time.
        for (std::size_t i = 0; i < 2; ++i) {
            const std::string calls = callLogOf(files[i]);
            std::size_t from = seen[i];
            // Takes the complete lines after the last position. With a log of
            // "Byte0(1)\nByte1(1)\n" and a position of 9, the next newline is at 17, so "Byte1(1)"
            // is added and the position becomes 18.
            for (std::size_t end = calls.find('\n', from); end != std::string::npos;
                 end = calls.find('\n', from)) {
                log.push_back("call " + calls.substr(from, end - from));
                from = end + 1;
            }
            seen[i] = from;
        }
    };
}

TEST(Recording, Command1CallsAndWritesInTheOrderOfItsSteps) {
    MemoryForm form;
    interleaveCalls(form);
    ASSERT_FALSE(run(commands::interpretUsingQuarnel, form));
    form.setText(0, "end"); // brings in the calls after the last line
    // Byte n goes to decimal cell n and hex cell n + 4 before the next byte is asked for. The
    // reassembly then takes its bytes from the decimal cells, not from the results of the calls,
    // and Label7 is made from Text2 as read back. The last line says Command1 because that is the
    // control at place 0.
    EXPECT_EQ(form.log(), (Strings{
                              "Command1 Tag?",
                              "box: " + command1Prompt,
                              "Command1 Tag = shown",
                              "Text1?",
                              "call Byte0(564512345)",
                              "Label1(0) = 89",
                              "Label1(4) = 59",
                              "call Byte1(564512345)",
                              "Label1(1) = 198",
                              "Label1(5) = C6",
                              "call Byte2(564512345)",
                              "Label1(2) = 165",
                              "Label1(6) = A5",
                              "call Byte3(564512345)",
                              "Label1(3) = 33",
                              "Label1(7) = 21",
                              "Label1(0)?",
                              "Label1(1)?",
                              "Label1(2)?",
                              "Label1(3)?",
                              "call DwordFromBytes(89, 198, 165, 33)",
                              "Text2 = 564512345",
                              "Text2?",
                              "Label7 = 0x21A5C659",
                              "Command1 = end",
                          }));
}

TEST(Recording, Command2CallsAndWritesInTheOrderOfItsSteps) {
    MemoryForm form;
    interleaveCalls(form);
    ASSERT_FALSE(run(commands::interpretUsingTlbinf32, form));
    // Writes one more line so that calls made after the command's last write also reach the log.
    form.setText(0, "end");
    // 50777 is 0xC659, the low word, and 8613 is 0x21A5, the high word. The high word is fetched
    // after the first two rows are written, not together with the low one. The reassembly still
    // goes through quarnel's DwordFromBytes.
    EXPECT_EQ(form.log(), (Strings{
                              "Command2 Tag?",
                              "box: " + command2Prompt,
                              "Command2 Tag = shown",
                              "Text1?",
                              "call loword(564512345)",
                              "call lobyte(50777)",
                              "Label1(0) = 89",
                              "Label1(4) = 59",
                              "call hibyte(50777)",
                              "Label1(1) = 198",
                              "Label1(5) = C6",
                              "call hiword(564512345)",
                              "call lobyte(8613)",
                              "Label1(2) = 165",
                              "Label1(6) = A5",
                              "call hibyte(8613)",
                              "Label1(3) = 33",
                              "Label1(7) = 21",
                              "Label1(0)?",
                              "Label1(1)?",
                              "Label1(2)?",
                              "Label1(3)?",
                              "call DwordFromBytes(89, 198, 165, 33)",
                              "Text2 = 564512345",
                              "Text2?",
                              "Label7 = 0x21A5C659",
                              "Command1 = end",
                          }));
}

TEST(Recording, Command3PassesTheLenientReadings) {
    // The number at the start of a text counts and the rest is ignored: "12abc" gives 12, "3 bits"
    // gives 3 and "7,5" gives 7, the comma ending the number. Halves round to even, so 2.5 becomes
    // 2 and 3.5 becomes 4, and -0.4 rounds to 0, which a Byte can hold.
    const struct {
        const char* value;
        const char* start;
        const char* length;
        const char* call;
    } cases[] = {
        {"564512345", "4", "20", "call ParseDword(564512345, 4, 20)"},
        {"", "", "", "call ParseDword(0, 0, 0)"},
        {"12abc", "3 bits", "7,5", "call ParseDword(12, 3, 7)"},
        {"1", "255", "255", "call ParseDword(1, 255, 255)"},
        {"2.5", "2.5", "3.5", "call ParseDword(2, 2, 4)"},
        {"-2147483648", "0", "-0.4", "call ParseDword(-2147483648, 0, 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        MemoryForm form;
        // Called for each new form, so the calls of the previous case count as already seen.
        interleaveCalls(form);
        form["Text1"] = c.value;
        form["txtStart"] = c.start;
        form["txtLength"] = c.length;
        ASSERT_FALSE(run(commands::parseDword, form));
        // The recording library answers 26 whatever it is given, so the caption is the same in all
        // rows and the arguments in the call line are what is tested.
        EXPECT_EQ(form.log(),
                  (Strings{"Text1?", "txtStart?", "txtLength?", c.call, "lblResult = 26 (0x1A)"}));
    }
}

TEST(Recording, AnUnreadableLongCallsNothing) {
    for (const Named& command : splitCommands) {
        for (const char* text : {"12abc", "2147483648", ""}) {
            SCOPED_TRACE(std::string(command.name) + " on \"" + text + "\"");
            MemoryForm form;
            interleaveCalls(form);
            form["Text1"] = text;
            ASSERT_TRUE(run(command.command, form));
            // Without this line a call made after the last read or write would stay out of the log
            // and pass unnoticed.
            form.setText(0, "end");
            for (const std::string& line : form.log()) {
                EXPECT_FALSE(line.starts_with("call ")) << line;
            }
        }
    }
}

// ---- Against broken or missing libraries: where each command stops, and what it has written
// by then.

struct Stop {
    // A command and the state it must leave behind: which failure ended it, what that failure
    // names, and the rows filled by then.
    Command command;
    Failure::Kind kind;
    std::string file;
    const char* function; // "" when the library itself was not loaded
    Strings decimal;
    Strings hex;
};

// Starts from the control table's texts, so Text1 holds 564512345 and the first rows, where
// reached, are 89 and 198. It returns void because ASSERT_TRUE needs that; a failed assertion ends
// this helper, not the calling test.
void expectStop(const Stop& stop) {
    MemoryForm form;
    const std::optional<Failure> failure = run(stop.command, form);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), stop.kind) << failure->report();
    EXPECT_EQ(failure->fileName(), stop.file) << failure->report();
    EXPECT_EQ(failure->functionName(), stop.function);
    EXPECT_EQ(form.decimalCells(), stop.decimal);
    EXPECT_EQ(form.hexCells(), stop.hex);
    // Text2 and Label7 are written after the fourth row, and lblResult after ParseDword returns,
    // so none of the stops tested here gets that far.
    EXPECT_EQ(form["Text2"], "");
    EXPECT_EQ(form["Label7"], "");
    EXPECT_EQ(form["lblResult"], "Result");
}

// The starting captions, which are the same for the decimal and the hex cells.
const Strings untouched{"Label1", "Label1", "Label1", "Label1"};

TEST(MissingLibraries, EveryCommandStopsAtItsFirstCall) {
    using enum Failure::Kind;
    // The three commands run in one process, so a load that failed once must fail again for the
    // next caller. Each names the library of its first call: Command2 begins with loword and so
    // reports the other file.
    expectStop(
        {commands::interpretUsingQuarnel, libraryNotLoaded, quarnelFile, "", untouched, untouched});
    expectStop({commands::interpretUsingTlbinf32, libraryNotLoaded, tlbinf32File, "", untouched,
                untouched});
    expectStop({commands::parseDword, libraryNotLoaded, quarnelFile, "", untouched, untouched});
}

TEST(WithoutByte2, Command1StopsAfterTwoRows) {
    // Functions are looked up one by one as they are called, so Byte0 and Byte1 work and fill
    // their rows before Byte2 is missed.
    expectStop({commands::interpretUsingQuarnel,
                Failure::Kind::functionNotFound,
                quarnelFile,
                "Byte2",
                {"89", "198", "Label1", "Label1"},
                {"59", "C6", "Label1", "Label1"}});
}

TEST(WithoutHibyte, Command2StopsAfterOneRow) {
    // lobyte of the low word fills row 0; the very next call, hibyte, is the missing one, so row 1
    // stays as it was although loword and lobyte were found.
    expectStop({commands::interpretUsingTlbinf32,
                Failure::Kind::functionNotFound,
                tlbinf32File,
                "hibyte",
                {"89", "Label1", "Label1", "Label1"},
                {"59", "Label1", "Label1", "Label1"}});
}

TEST(WithoutParseDword, Command3StopsBeforeItWrites) {
    // The call comes before the write of lblResult, so expectStop() finds its caption still
    // "Result".
    expectStop({commands::parseDword, Failure::Kind::functionNotFound, quarnelFile, "ParseDword",
                untouched, untouched});
}

TEST(QuarnelOnly, Command2StopsAtLowordAndTheOthersRun) {
    MemoryForm form;
    ASSERT_FALSE(run(commands::interpretUsingQuarnel, form));
    ASSERT_FALSE(run(commands::parseDword, form));
    // Taken after two successful commands, so the table is full. Command2 fails at loword, before
    // its first write, and must leave these ten texts as they are.
    const Strings before = form.splitOutputs();
    const std::optional<Failure> failure = run(commands::interpretUsingTlbinf32, form);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Failure::Kind::libraryNotLoaded);
    EXPECT_EQ(failure->fileName(), tlbinf32File);
    // Command2 explains itself before it calls anything, so its box appears although the command
    // fails; parseDword adds none.
    EXPECT_EQ(form.boxes(), (Strings{command1Prompt, command2Prompt}));
    EXPECT_EQ(form.splitOutputs(), before);
    // The result of the earlier parseDword survives the later failure.
    EXPECT_EQ(form["lblResult"], "679013 (0xA5C65)");
}

} // namespace
