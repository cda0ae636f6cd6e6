// quarnel-check's account of which file answered: the file named from the loaded object
// itself, and the files of the library's name on the search path that the loader passed over.
#include "ElfFile.h"
#include "ProcessTestSupport.h"
#include "SearchCases.h"

#include <algorithm>
#include <cstddef>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace processtest;
namespace fs = std::filesystem;

// The loader reads a relative folder of the search path from the folder the checker is in; an
// initialiser that moves the process elsewhere must not make it name, hash and blame a file
// there.
TEST(Loading, TheFileThatAnsweredIsTheOneLoadedWhereverItsInitialiserMovesTheProcess) {
    const TemporaryFolder scratch;
    fs::create_directories(scratch / "started/lib");
    fs::create_directories(scratch / "moved/lib");
    const std::string library = scratch / "started/lib/libquarnel.so";
    fs::copy_file(fixture("chdir_at_load", "libquarnel.so"), library);
    // Another build, a wrong one, where the relative folder leads from the folder moved to.
    fs::copy_file(fixture("byte2_once", "libquarnel.so"), scratch / "moved/lib/libquarnel.so");

    testsupport::Start start =
        checkerStart({"--range", "564512340:564512350", "--jobs", "1"},
                     {{"LD_LIBRARY_PATH", "lib"}, {"QUARNEL_FIXTURE_FOLDER", scratch / "moved"}});
    start.folder = scratch / "started";
    const Finished result = runChecker(start);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(
        result.out.find("quarnel   " + library + "\n          sha256 " + sha256sum(library) + "\n"),
        std::string::npos)
        << result.out;
    EXPECT_EQ(result.err.find("passed over"), std::string::npos) << result.err;
}

// run() without what lets root read every file, so that a file's permissions hold for the
// checker; nothing when this machine's root cannot give that up.
std::optional<Finished> runUnprivileged(const std::vector<std::string>& arguments,
                                        const Environment& environment) {
    testsupport::Start start = checkerStart(arguments, environment);
    start.unprivileged = true;
    Finished result = runChecker(start);
    if (result.notStarted && result.notStarted->step == testsupport::NotStarted::Step::privileges) {
        return std::nullopt;
    }
    return result;
}

std::vector<std::string> linesBeginning(const std::string& text, const std::string& start) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        if (text.compare(from, start.size(), start) == 0) {
            lines.push_back(text.substr(from, end - from));
        }
        from = end + 1;
    }
    return lines;
}

// The checker's side of the program tests' search table: the same loader, the same lines.
TEST(Loading, ThePassedOverFilesAreTheLoadersAndItsSearchEndsWhereItStops) {
    std::string skipped;
    for (const SearchCase& c : searchCases(referenceQuarnel(), checker)) {
        SCOPED_TRACE(c.name);
        const TemporaryFolder scratch;
        for (const char* folder : {"m32", "case", "good"}) {
            fs::create_directory(scratch / folder);
        }
        const std::string m32 = scratch / "m32/libquarnel.so";
        const std::string file = scratch / "case/libquarnel.so";
        const std::string good = scratch / "good/libquarnel.so";
        writeElf(m32, ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386, 4096);
        c.make(file);
        fs::copy_file(fixture("quarnel_only", "libquarnel.so"), good);

        const std::vector<std::string> arguments{"--range", "0:10", "--jobs", "1", "--json"};
        const Environment environment{
            {"LD_LIBRARY_PATH", scratch / "m32" + ":" + scratch / "case" + ":" + scratch / "good"}};
        const std::optional<Finished> result =
            c.unreadable ? runUnprivileged(arguments, environment) : run(arguments, environment);
        if (!result) {
            skipped += " " + c.name + ": root here cannot give up reading every file;";
            continue;
        }
        std::vector<std::string> expected{"quarnel-check: passed over " + m32 +
                                          ": wrong ELF class: ELFCLASS32"};
        if (!c.line.empty()) {
            expected.push_back("quarnel-check: " + lineAbout(c, file));
        }
        std::vector<std::string> said = linesBeginning(result->err, "quarnel-check: passed over ");
        for (const std::string& line :
             linesBeginning(result->err, "quarnel-check: the loader stopped")) {
            said.push_back(line);
        }
        EXPECT_EQ(said, expected) << result->err;
        const nlohmann::json quarnel = nlohmann::json::parse(result->out)["libraries"][0];
        if (c.searchGoesOn) {
            EXPECT_EQ(result->status, 0) << result->err;
            EXPECT_EQ(quarnel["path"], good) << quarnel;
            EXPECT_FALSE(quarnel.contains("searchStoppedAt")) << quarnel;
        } else {
            EXPECT_EQ(result->status, 2) << result->err;
            EXPECT_EQ(result->err.find(scratch / "good"), std::string::npos) << result->err;
            EXPECT_EQ(quarnel["searchStoppedAt"]["path"], file) << quarnel;
        }
        EXPECT_EQ(quarnel["passedOver"].size(), c.searchGoesOn && !c.line.empty() ? 2U : 1U)
            << quarnel;
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "not run:" << skipped;
    }
}

// A build whose ELF header is whole but whose file ends before its segments: the loader
// crashes on it, and that is where the search ended.
TEST(Loading, AFileThatCrashesTheLoadIsWhereTheSearchEnded) {
    const TemporaryFolder scratch;
    fs::create_directory(scratch / "cut");
    fs::create_directory(scratch / "good");
    const std::string file = scratch / "cut/libquarnel.so";
    fs::copy_file(fixture("quarnel_only", "libquarnel.so"), file);
    fs::resize_file(file, 4096);
    fs::copy_file(fixture("quarnel_only", "libquarnel.so"), scratch / "good/libquarnel.so");
    const Finished result = run({"--range", "0:10", "--jobs", "1"},
                                {{"LD_LIBRARY_PATH", scratch / "cut" + ":" + scratch / "good"}});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(linesBeginning(result.err, "quarnel-check: the loader stopped at "),
              std::vector<std::string>{"quarnel-check: the loader stopped at " + file +
                                       ": loading it ended the process with signal 7 (Bus "
                                       "error)"})
        << result.err;
    EXPECT_EQ(result.err.find(scratch / "good"), std::string::npos) << result.err;
}

TEST(Loading, AnEntryOfTheSearchPathThatNamesNoFolderIsWarnedAbout) {
    const TemporaryFolder scratch;
    const Finished result =
        run({"--range", "0:10", "--jobs", "1"},
            {{"LD_LIBRARY_PATH", scratch / "biuld:" + referenceFolder + ":" + scratch / "biuld"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(linesBeginning(result.err, "quarnel-check: LD_LIBRARY_PATH "),
              std::vector<std::string>{
                  "quarnel-check: LD_LIBRARY_PATH has an entry that names no existing folder: " +
                  scratch / "biuld"})
        << result.err;
}

// Installed, the checker finds the reference builds through $ORIGIN/../lib/quarnel_test: it
// names them as a user would write them, without the "bin/..".
TEST(Loading, TheInstalledLibrariesAreNamedByTheirPlainPaths) {
    const TemporaryFolder scratch;
    fs::create_directories(scratch / "usr/bin");
    fs::create_directories(scratch / "usr/lib/quarnel_test");
    fs::copy_file(referenceQuarnel(), scratch / "usr/lib/quarnel_test/libquarnel.so");
    fs::copy_file(referenceTlbinf32(), scratch / "usr/lib/quarnel_test/libTLBINF32.so");
    const std::string installed = scratch / "usr/bin/quarnel-check";
    fs::copy_file(checker, installed);

    testsupport::Start start = checkerStart({"--range", "0:10", "--jobs", "1"});
    start.executable = installed;
    const Finished result = runChecker(start);
    const std::string& report = result.out;
    EXPECT_EQ(result.status, 0) << report << result.err;
    for (const char* file : {"libquarnel.so", "libTLBINF32.so"}) {
        EXPECT_NE(report.find("  " + scratch / "usr/lib/quarnel_test/" + file + "\n"),
                  std::string::npos)
            << report;
    }
}

// A library given by its file: the error names the file once, and a folder given for one says
// which file to name.
TEST(Loading, AGivenFileThatCannotBeLoadedIsNamedOnceWithTheReason) {
    const TemporaryFolder scratch;
    const std::string folder = scratch.path();
    const std::string text = scratch / "libquarnel.so";
    { std::ofstream(text) << std::string(200, 'x'); }
    const struct {
        std::vector<std::string> arguments;
        std::string given;
        std::string line;   // on standard error
        std::string report; // its entry in the report
    } cases[] = {
        {{"--quarnel", text},
         text,
         "cannot load quarnel from " + text + ": invalid ELF header",
         "quarnel   not loaded: " + text + "\n          invalid ELF header\n"},
        {{"--quarnel", folder},
         folder,
         "cannot load quarnel from " + folder +
             ": a folder, not a library file: name the file in it, as in --quarnel " + folder +
             "/libquarnel.so",
         "quarnel   not loaded: " + folder + "\n          a folder, not a library file"},
        {{"--tlbinf32", folder},
         folder,
         "cannot load TLBINF32 from " + folder +
             ": a folder, not a library file: name the file in it, as in --tlbinf32 " + folder +
             "/libTLBINF32.so",
         "TLBINF32  not loaded: " + folder + "\n          a folder, not a library file"},
        {{"--against", folder},
         folder,
         "cannot load the earlier quarnel from " + folder +
             ": a folder, not a library file: name the file in it, as in --against " + folder +
             "/libquarnel.so",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.given);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--range", "0:10"});
        const Finished result = run(arguments, {{"LD_LIBRARY_PATH", referenceFolder}});
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(linesBeginning(result.err, "quarnel-check: cannot load "),
                  std::vector<std::string>{"quarnel-check: " + c.line})
            << result.err;
        EXPECT_NE(result.out.find(c.report), std::string::npos) << result.out;
    }
}

} // namespace
