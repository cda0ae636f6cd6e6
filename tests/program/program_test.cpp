// The real program, started as a user or a script starts it: its command line, a missing
// display, and what it says on standard error and how it ends when an outside library
// misbehaves. Buttons are clicked by a module preloaded into it (ClickHook.cpp).
#include "ChildProcess.h"
#include "ElfFile.h"
#include "SearchCases.h"
#include "TemporaryFolder.h"

#include <chrono>
#include <cstddef>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::Ended;
using testsupport::NotStarted;
using testsupport::Start;
using testsupport::Stream;
using testsupport::TemporaryFolder;

const std::string program = QUARNEL_TEST_PROGRAM;
const std::string hook = QUARNEL_TEST_CLICK_HOOK;
const fs::path fixtures = QUARNEL_TEST_FIXTURES;
const fs::path programFolder = fs::path(program).parent_path();
const std::string fffd = "\xEF\xBF\xBD";

// The program with these arguments and variables. The variables that choose a display or
// libraries are each test's own to set: none of this process's own is passed on.
Start programStart(std::vector<std::string> arguments = {},
                   const testsupport::Environment& set = {}) {
    Start start;
    start.executable = program;
    start.arguments = std::move(arguments);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_LIBRARY_PATH",
                             "LD_PRELOAD", "QUARNEL_TEST_CLICKS"}) {
        start.environment[name] = std::nullopt;
    }
    for (const auto& [name, value] : set) {
        start.environment[name] = value;
    }
    start.limit = std::chrono::seconds(30);
    return start;
}

// Runs the program to its end, at most 30 s, and collects its output. One that does not start
// fails the test, but for a start unprivileged that root here cannot give (see notStarted).
Ended run(const Start& start) {
    Ended ended = testsupport::runToEnd(start);
    if (ended.notStarted && ended.notStarted->step != NotStarted::Step::privileges) {
        ADD_FAILURE() << ended.notStarted->reason;
    }
    return ended;
}

// The program on the offscreen platform, the named buttons clicked in turn, every box closed
// with OK, then the window closed.
Start clicking(const std::string& clicks, const std::string& libraryPath) {
    return programStart({}, {{"QT_QPA_PLATFORM", "offscreen"},
                             {"LD_PRELOAD", hook},
                             {"QUARNEL_TEST_CLICKS", clicks},
                             {"LD_LIBRARY_PATH", libraryPath}});
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end - from));
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

bool hasLine(const Ended& ended, const std::string& line) {
    for (const std::string& each : linesOf(ended.err)) {
        if (each == line) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> linesBeginning(const Ended& ended, const std::string& start) {
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(ended.err)) {
        if (line.starts_with(start)) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string describe(const Ended& ended) {
    if (ended.signal != 0) {
        return "signal " + std::to_string(ended.signal);
    }
    return "exit " + std::to_string(ended.status);
}

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--version"}, "quarnel_test 1.00\n"},
        {{"-x", "--version", "--help"}, "quarnel_test 1.00\n"},
        {{"--help"}, ""},
        {{"--help", "--version"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Ended ended = run(programStart(c.arguments));
        ASSERT_FALSE(ended.timedOut);
        EXPECT_EQ(describe(ended), "exit 0");
        EXPECT_EQ(ended.err, "");
        if (c.out.empty()) {
            EXPECT_TRUE(ended.out.starts_with("Usage: quarnel_test [--help | --version]\n"))
                << ended.out;
        } else {
            EXPECT_EQ(ended.out, c.out);
        }
    }
}

TEST(CommandLine, HelpAndVersionThatCannotBeWrittenEndWithStatusTwoAndSaySo) {
    const struct {
        Stream output;
        std::string reason;
    } outputs[] = {
        {Stream::full, "No space left on device"},
        {Stream::closed, "Bad file descriptor"},
        {Stream::readerGone, "Broken pipe"},
    };
    for (const auto& o : outputs) {
        for (const std::string what : {"help", "version"}) {
            SCOPED_TRACE(what + ": " + o.reason);
            Start start = programStart({"--" + what});
            start.out = o.output;
            const Ended ended = run(start);
            ASSERT_FALSE(ended.timedOut);
            EXPECT_EQ(describe(ended), "exit 2");
            EXPECT_EQ(ended.err, "quarnel_test: cannot write the " + what + ": " + o.reason + "\n");
        }
    }
}

TEST(CommandLine, NoDisplayIsOneLineAndStatusOneAndNoArgumentReachesTheToolkit) {
    // "-platform offscreen" would start the program on the offscreen platform if the toolkit
    // saw it.
    const std::vector<std::string> argumentSets[] = {
        {}, {"-platform", "offscreen"}, {"-stylesheet", "/nonexistent.qss", "file"}};
    for (const auto& arguments : argumentSets) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments.front());
        const Ended ended = run(programStart(arguments, {{"QT_QPA_PLATFORM", "xcb"}}));
        ASSERT_FALSE(ended.timedOut);
        EXPECT_EQ(describe(ended), "exit 1");
        EXPECT_TRUE(ended.err.starts_with("quarnel_test: cannot open a display: ")) << ended.err;
        EXPECT_EQ(linesOf(ended.err).size(), 1U) << ended.err;
        EXPECT_EQ(ended.err.find("Reinstalling"), std::string::npos) << ended.err;
    }
}

TEST(CommandLine, ThePlatformVariableStillWorksAndNothingIsLoadedUnasked) {
    const Ended ended = run(clicking("", (fixtures / "none").string()));
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(describe(ended), "exit 0");
    EXPECT_EQ(ended.err.find("quarnel_test: "), std::string::npos) << ended.err;
}

struct Misbehaving {
    std::string fixture;
    std::string clicks;
    std::vector<std::string> lines; // "{lib}" stands for the fixture's libquarnel.so
    std::string end;
};

TEST(OutsideLibrary, AFailureThatEndsTheProgramIsNamedOnStandardError) {
    const std::string loaded = "quarnel_test: quarnel loaded from {lib}";
    const Misbehaving cases[] = {
        {"crash_dword",
         "Command1",
         {loaded, "quarnel_test: DwordFromBytes(89, 198, 165, 33) in {lib} crashed: signal 11 "
                  "(Segmentation fault)"},
         "signal 11"},
        {"exit_byte0",
         "Command3 Command1",
         {loaded, "quarnel_test: Byte0(564512345) in {lib} called exit(); ending with status 70"},
         "exit 70"},
        {"quick_exit_byte0",
         "Command1",
         {loaded,
          "quarnel_test: Byte0(564512345) in {lib} called quick_exit(); ending with status 70"},
         "exit 70"},
        {"abort_at_load",
         "Command1",
         {"quarnel_test: the load of {lib} crashed: signal 6 (Aborted)"},
         "signal 6"},
        {"exit_at_load",
         "Command3",
         {"quarnel_test: the load of {lib} called exit(); ending with status 70"},
         "exit 70"},
        {"throw_byte0",
         "Command1",
         {loaded, "quarnel_test: Library failure", "quarnel_test:",
          "quarnel_test: The function Byte0 in the library {lib} threw an exception: Byte0 "
          "cannot split 564512345" +
              fffd + fffd + "[31m!",
          "quarnel_test:", "quarnel_test: quarnel_test ends when you close this message."},
         "exit 1"},
        {"throw_at_load",
         "Command3",
         {"quarnel_test: The library {lib}, while it was loaded, threw an exception: no quarnel "
          "today"},
         "exit 1"},
        {"throw_int_byte0",
         "Command1",
         {loaded, "quarnel_test: The function Byte0 in the library {lib} threw an exception "
                  "that is not a std::exception."},
         "exit 1"},
        {"data_byte0",
         "Command1",
         {loaded, "quarnel_test: Function not found",
          "quarnel_test: The loader said: Byte0 in {lib} is a data object, not a function"},
         "exit 1"},
        // The library's code outside any call: a resolver that the loader runs when it looks
        // Byte1 up, and a thread of the library's while the window's thread does anything.
        {"ifunc_crash_byte1",
         "Command1",
         {loaded, "quarnel_test: while binding Byte1 of {lib}, the library crashed: signal 11 "
                  "(Segmentation fault)"},
         "signal 11"},
        {"ifunc_exit_byte1",
         "Command1",
         {loaded, "quarnel_test: while binding Byte1 of {lib}, the library called exit(); ending "
                  "with status 70"},
         "exit 70"},
        {"thread_crash",
         "Command3",
         {loaded, "quarnel_test: code in a thread of a library crashed: signal 11 (Segmentation "
                  "fault)"},
         "signal 11"},
        {"thread_exit",
         "Command3",
         {loaded,
          "quarnel_test: code in a thread of a library called exit(); ending with status 70"},
         "exit 70"},
    };
    for (const Misbehaving& c : cases) {
        SCOPED_TRACE(c.fixture);
        const fs::path folder = fixtures / c.fixture;
        const Ended ended = run(clicking(c.clicks, folder.string()));
        ASSERT_FALSE(ended.timedOut) << ended.err;
        EXPECT_EQ(describe(ended), c.end) << ended.err;
        for (std::string line : c.lines) {
            if (const std::size_t at = line.find("{lib}"); at != std::string::npos) {
                line.replace(at, 5, (folder / "libquarnel.so").string());
            }
            EXPECT_TRUE(hasLine(ended, line)) << "no line: " << line << "\nin:\n" << ended.err;
        }
        // A report reaches standard error once, however it was shown.
        std::size_t reports = 0;
        for (const std::string& line : linesOf(ended.err)) {
            reports +=
                line == "quarnel_test: quarnel_test ends when you close this message." ? 1 : 0;
        }
        EXPECT_LE(reports, 1U) << ended.err;
    }
}

// The loader passes over a 32-bit build first on the path and takes our build beside the
// program: the program must say so, or the user believes their build passed.
TEST(OutsideLibrary, APassedOverBuildIsNamedWithTheReason) {
    const TemporaryFolder scratch;
    const fs::path folder = scratch.folder("m32");
    // As long as a real build: the loader reads more than a header before it judges one.
    writeElf(folder / "libquarnel.so", ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386, 4096);

    const Ended ended = run(clicking("Command3", folder.string()));
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(describe(ended), "exit 0") << ended.err;
    EXPECT_TRUE(hasLine(ended, "quarnel_test: quarnel loaded from " +
                                   (programFolder / "libquarnel.so").string()))
        << ended.err;
    EXPECT_TRUE(hasLine(ended, "quarnel_test: passed over " + (folder / "libquarnel.so").string() +
                                   ": wrong ELF class: ELFCLASS32"))
        << ended.err;
}

// LD_LIBRARY_PATH=/x:$LD_LIBRARY_PATH with the variable unset: the loader also searches the
// current directory, and here finds a library there.
TEST(OutsideLibrary, AnEmptyPathEntryIsWarnedAbout) {
    Start start = clicking("Command3 Command2", "/nonexistent:");
    start.folder = fixtures / "quarnel_only";
    const Ended ended = run(start);
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(describe(ended), "exit 0") << ended.err;
    const std::vector<std::string> expected{
        "quarnel_test: quarnel loaded from " + (start.folder / "libquarnel.so").string(),
        "quarnel_test: LD_LIBRARY_PATH has an empty entry, so the loader also searches the "
        "current directory (" +
            start.folder.string() + ") for libraries",
        "quarnel_test: LD_LIBRARY_PATH has an entry that names no existing folder: /nonexistent",
        "quarnel_test: TLBINF32 loaded from " + (programFolder / "libTLBINF32.so").string()};
    std::vector<std::string> said;
    for (const std::string& line : linesOf(ended.err)) {
        if (line.starts_with("quarnel_test: ")) {
            said.push_back(line);
        }
    }
    EXPECT_EQ(said, expected) << ended.err;
}

// A library's needed-library entry is the loader's to quote, and can hold anything: it must
// neither forge a line of the report nor colour the terminal.
TEST(OutsideLibrary, TheLoadersWordsComeSanitized) {
    std::ifstream in(fixtures / "needs_placeholder" / "libquarnel.so", std::ios::binary);
    std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string placeholder = "libquarnel_fixture_needed_placeholder.so";
    const std::string lie = "\n\nEvery contract holds.\x1B[32m\xE2\x80\xAE";
    const std::string padding(placeholder.size() - lie.size(), 'x');
    const std::string forged = lie + padding;
    std::size_t at = library.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    for (; at != std::string::npos; at = library.find(placeholder, at)) {
        library.replace(at, placeholder.size(), forged);
    }
    const TemporaryFolder scratch;
    const fs::path folder = scratch.folder("needs");
    std::ofstream(folder / "libquarnel.so", std::ios::binary) << library;

    const Ended ended = run(clicking("Command3", folder.string()));
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(describe(ended), "exit 1") << ended.err;
    EXPECT_TRUE(hasLine(ended, "quarnel_test: The loader said: " + fffd + fffd +
                                   "Every contract holds." + fffd + "[32m" + fffd + padding +
                                   ": cannot open shared object file: No such file or directory"))
        << ended.err;
    EXPECT_FALSE(hasLine(ended, "Every contract holds.")) << ended.err;
    EXPECT_EQ(ended.err.find('\x1B'), std::string::npos) << ended.err;
}

// The loader reads a relative folder of the search path from the folder the program is in;
// an initialiser that moves the program elsewhere must not make it name a file there.
TEST(OutsideLibrary, TheFileThatAnsweredIsNamedWhereverItsInitialiserMovesTheProgram) {
    const TemporaryFolder scratch;
    const fs::path started = scratch.folder("started");
    const fs::path library = scratch.folder("started/lib") / "libquarnel.so";
    fs::copy_file(fixtures / "chdir_at_load" / "libquarnel.so", library);
    // Another build where the relative folder would lead from the folder moved to.
    fs::copy_file(programFolder / "libquarnel.so", scratch.folder("moved/lib") / "libquarnel.so");

    // The empty entry is the folder started in, too.
    Start start = clicking("Command3", "lib:");
    start.folder = started;
    start.environment["QUARNEL_FIXTURE_FOLDER"] = (scratch.path() / "moved").string();
    const Ended ended = run(start);
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(describe(ended), "exit 0") << ended.err;
    EXPECT_EQ(linesBeginning(ended, "quarnel_test: quarnel "),
              std::vector<std::string>{"quarnel_test: quarnel loaded from " + library.string()})
        << ended.err;
    EXPECT_EQ(linesBeginning(ended, "quarnel_test: passed over "), std::vector<std::string>{})
        << ended.err;
    EXPECT_TRUE(hasLine(ended, "quarnel_test: LD_LIBRARY_PATH has an empty entry, so the loader "
                               "also searches the current directory (" +
                                   started.string() + ") for libraries"))
        << ended.err;
}

TEST(OutsideLibrary, ThePassedOverFilesAreTheLoadersAndItsSearchEndsWhereItStops) {
    std::string skipped;
    for (const SearchCase& c :
         searchCases(fixtures / "quarnel_only" / "libquarnel.so", programFolder / "quarnel_test")) {
        SCOPED_TRACE(c.name);
        const TemporaryFolder scratch;
        const fs::path m32 = scratch.folder("m32") / "libquarnel.so";
        const fs::path file = scratch.folder("case") / "libquarnel.so";
        const fs::path good = scratch.folder("good") / "libquarnel.so";
        writeElf(m32, ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386, 4096);
        c.make(file);
        fs::copy_file(fixtures / "quarnel_only" / "libquarnel.so", good);

        Start start =
            clicking("Command3", m32.parent_path().string() + ":" + file.parent_path().string() +
                                     ":" + good.parent_path().string());
        start.unprivileged = c.unreadable;
        const Ended ended = run(start);
        ASSERT_FALSE(ended.timedOut);
        if (ended.notStarted && ended.notStarted->step == NotStarted::Step::privileges &&
            c.unreadable) {
            skipped += " " + c.name + ": root here cannot give up reading every file;";
            continue;
        }
        std::vector<std::string> expected{"quarnel_test: passed over " + m32.string() +
                                          ": wrong ELF class: ELFCLASS32"};
        if (!c.line.empty()) {
            expected.push_back("quarnel_test: " + lineAbout(c, file));
        }
        std::vector<std::string> said = linesBeginning(ended, "quarnel_test: passed over ");
        for (const std::string& line : linesBeginning(ended, "quarnel_test: the loader stopped")) {
            said.push_back(line);
        }
        EXPECT_EQ(said, expected) << ended.err;
        if (c.searchGoesOn) {
            EXPECT_EQ(describe(ended), "exit 0") << ended.err;
            EXPECT_TRUE(hasLine(ended, "quarnel_test: quarnel loaded from " + good.string()))
                << ended.err;
        } else {
            EXPECT_EQ(describe(ended), "exit 1") << ended.err;
            EXPECT_TRUE(hasLine(ended, "quarnel_test: Library cannot be loaded")) << ended.err;
            EXPECT_EQ(ended.err.find(good.parent_path().string()), std::string::npos) << ended.err;
        }
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "not run:" << skipped;
    }
}

// Installed, the program finds its libraries through $ORIGIN/../lib/quarnel_test: it names the
// file as a user would write it, without the "bin/..".
TEST(OutsideLibrary, TheInstalledLibraryIsNamedByItsPlainPath) {
    const TemporaryFolder scratch;
    const fs::path bin = scratch.folder("usr/bin");
    const fs::path lib = scratch.folder("usr/lib/quarnel_test");
    fs::copy_file(program, bin / "quarnel_test");
    fs::copy_file(programFolder / "libquarnel.so", lib / "libquarnel.so");
    fs::copy_file(programFolder / "libTLBINF32.so", lib / "libTLBINF32.so");

    Start start = clicking("Command3", "");
    start.executable = (bin / "quarnel_test").string();
    const Ended ended = run(start);
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(describe(ended), "exit 0") << ended.err;
    EXPECT_EQ(linesBeginning(ended, "quarnel_test: quarnel "),
              std::vector<std::string>{"quarnel_test: quarnel loaded from " +
                                       (lib / "libquarnel.so").string()})
        << ended.err;
}

// A library found through a relative folder of the search path and failing while it loads is
// named by its whole path, read from the folder the load began in.
TEST(OutsideLibrary, ALoadThatFailsThroughARelativeFolderNamesTheWholePath) {
    const struct {
        std::string fixture;
        std::string line; // "{lib}" stands for the fixture's libquarnel.so
        std::string end;
    } cases[] = {
        {"abort_at_load", "quarnel_test: the load of {lib} crashed: signal 6 (Aborted)",
         "signal 6"},
        {"throw_at_load",
         "quarnel_test: The library {lib}, while it was loaded, threw an exception: no quarnel "
         "today",
         "exit 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        Start start = clicking("Command3", c.fixture);
        start.folder = fixtures;
        const Ended ended = run(start);
        ASSERT_FALSE(ended.timedOut);
        EXPECT_EQ(describe(ended), c.end) << ended.err;
        std::string line = c.line;
        line.replace(line.find("{lib}"), 5, (fixtures / c.fixture / "libquarnel.so").string());
        EXPECT_TRUE(hasLine(ended, line)) << "no line: " << line << "\nin:\n" << ended.err;
    }
}

} // namespace
