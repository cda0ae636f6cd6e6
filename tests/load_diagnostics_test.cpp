// What the program says about the library files it found: which was loaded, which were passed
// over and why, read from headers without running them. Runs against folders it makes itself.
#include "ElfFile.h"
#include "LoadDiagnostics.h"
#include "PlatformLibrary.h"
#include "TemporaryFolder.h"

#include <elf.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using testsupport::TemporaryFolder;

// The UTF-8 bytes of U+FFFD, the replacement character that the diagnostics put in place of a
// control character.
const std::string fffd = "\xEF\xBF\xBD";

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read right afterwards.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

const fs::path reference = QUARNEL_REFERENCE_LIBRARY;

// A big-endian build for a machine that is not ours: its machine field, read in our byte order
// as the loader reads it, names no machine of ours.
void writeBigEndianS390(const fs::path& path) {
    // The two numbers are ET_DYN (3) and EM_S390 (22) with their bytes swapped, as a big-endian
    // file would look when read in our byte order.
    writeElf(path, ELFCLASS64, ELFDATA2MSB, 0x0300, 0x1600);
}

// One row: make creates the file at the given path, and the other fields say what must be found
// there. searchGoesOn is true where the loader skips the file and tries the next folder, and false
// where the load ends at it. A sound library has an empty reason and false.
struct Refusal {
    std::string_view name;
    std::function<void(const fs::path&)> make;
    std::string reason;
    bool searchGoesOn;
};

// Each row's premise, that the GNU loader passes over such a file or fails the load at it, is
// checked against the real loader by the program tests' search table.
TEST(LibraryFileRefusal, ReadsTheReasonFromTheHeaderAloneAndWhetherTheSearchGoesOn) {
    const TemporaryFolder scratch;
    const fs::path folder = scratch.folder("files");
    // Wrong encoding alone does not settle whether the search goes on: a big-endian header with
    // our machine number stops it, one with another number does not. Length is judged before
    // class, so a 32-bit header of 52 bytes is "too short" against the 64 bytes of ours, while the
    // longer 32-bit file in the first row is refused for its class.
    const Refusal cases[] = {
        {"a 32-bit build",
         [](const fs::path& p) { writeElf(p, ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386); },
         "wrong ELF class: ELFCLASS32", true},
        {"a big-endian header of our machine",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2MSB, ET_DYN, EM_X86_64); },
         "wrong data encoding: ELFDATA2MSB (big-endian)", false},
        {"a big-endian build of another machine", writeBigEndianS390,
         "wrong data encoding: ELFDATA2MSB (big-endian)", true},
        {"another machine's build",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64); },
         "wrong machine: machine 183 (AArch64), this program is for machine 62 (x86-64)", true},
        {"an executable",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_EXEC, EM_X86_64); },
         "not a shared library: ELF type ET_EXEC (an executable)", false},
        {"an object file",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_REL, EM_X86_64); },
         "not a shared library: ELF type ET_REL (an object file)", false},
        {"a header without program headers of its class",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64); },
         "program header entries of 0 bytes, not 56", false},
        {"a cut header",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64, 20); },
         "file too short", false},
        {"a 32-bit header alone, shorter than ours",
         [](const fs::path& p) { writeElf(p, ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386, 52); },
         "file too short", false},
        {"a linker script",
         [](const fs::path& p) {
             // The 80 blanks make the script longer than a 64-byte ELF header. Without them its 44
             // characters would be reported as "file too short" and the check for ELF content
             // would not be reached.
             writeText(p, "/* GNU ld script */\n" + std::string(80, ' ') +
                              "\nINPUT(libquarnel.so.1)\n");
         },
         "invalid ELF header: not an ELF file", false},
        {"an empty file", [](const fs::path& p) { writeText(p, ""); }, "file too short", false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "a folder, not a file",
         false},
        {"a FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, "not a regular file", false},
        {"a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere.so", p); },
         "cannot be opened: No such file or directory", true},
        {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "cannot be opened: Too many levels of symbolic links", false},
        {"a sound library", [](const fs::path& p) { fs::copy_file(reference, p); }, "", false},
    };
    int n = 0;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each row, since folders, links and a FIFO left by earlier rows would get
        // in the way of creating the next file.
        const fs::path path = folder / ("lib" + std::to_string(++n) + ".so");
        c.make(path);
        const platform::Refusal refusal = platform::libraryFileRefusal(path.string());
        EXPECT_EQ(refusal.reason, c.reason);
        EXPECT_EQ(refusal.searchGoesOn, c.searchGoesOn);
    }
}

TEST(PassedOver, NamesEveryOtherFileOnThePathWithItsReason) {
    const TemporaryFolder scratch;
    const fs::path wrongClass = scratch.folder("m32");
    const fs::path loaded = scratch.folder("mine");
    const fs::path later = scratch.folder("later");
    const fs::path link = scratch.folder("link");
    const fs::path empty = scratch.folder("empty");
    const fs::path laterWrongClass = scratch.folder("later32");
    writeElf(wrongClass / "libquarnel.so", ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386);
    writeElf(laterWrongClass / "libquarnel.so", ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386);
    fs::copy_file(reference, loaded / "libquarnel.so");
    fs::copy_file(reference, later / "libquarnel.so");
    fs::create_symlink(loaded / "libquarnel.so", link / "libquarnel.so");

    // Mixes both separators, ":" and ";". Four entries must yield nothing extra: the empty folder
    // has no such file, "mine" holds the loaded library, "link" leads to that same file, and the
    // first folder comes a second time with a trailing slash.
    const std::string path = wrongClass.string() + ":" + empty.string() + ":" + loaded.string() +
                             ";" + link.string() + ":" + later.string() + ":" +
                             wrongClass.string() + "/:" + laterWrongClass.string();
    const auto files =
        diagnostics::passedOver("libquarnel.so", (loaded / "libquarnel.so").string(), path);
    // The loader looked at none after the one it took, whatever their headers say.
    const std::string stopped =
        "the search stopped at " + (loaded / "libquarnel.so").string() + ", which comes first";
    // An assertion that ends the test, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(files.size(), 3U);
    EXPECT_EQ(files[0].path, (wrongClass / "libquarnel.so").string());
    EXPECT_EQ(files[0].reason, "wrong ELF class: ELFCLASS32");
    // This copy is sound and could have been loaded; its place in the path is the reason it was
    // not.
    EXPECT_EQ(files[1].path, (later / "libquarnel.so").string());
    EXPECT_EQ(files[1].reason, stopped);
    EXPECT_EQ(files[2].path, (laterWrongClass / "libquarnel.so").string());
    EXPECT_EQ(files[2].reason, stopped);
    // The flag marks a file at which a load failed. Here the load succeeded, so it is not set,
    // even for the files whose reason says that the search stopped earlier.
    for (const auto& file : files) {
        EXPECT_FALSE(file.stopped) << file.path;
    }
}

// When the load fails, the files passed over up to the one at which the loader stopped, and
// that one with its error; none after it, which the loader never reached.
TEST(PassedOver, AFailedLoadEndsTheListWhereTheLoaderStopped) {
    const TemporaryFolder scratch;
    const fs::path wrongClass = scratch.folder("m32");
    const fs::path wrongMachine = scratch.folder("arm");
    const fs::path empty = scratch.folder("empty");
    const fs::path stop = scratch.folder("stop");
    const fs::path later = scratch.folder("later");
    writeElf(wrongClass / "libquarnel.so", ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386);
    writeElf(wrongMachine / "libquarnel.so", ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64);
    fs::copy_file(reference, later / "libquarnel.so");
    // Two files that the loader skips come before the stop, with a folder without the library
    // between them, and a sound copy comes after it. The copy must not appear in the list.
    const std::string path = wrongClass.string() + ":" + empty.string() + ":" +
                             wrongMachine.string() + ":" + stop.string() + ":" + later.string();
    const std::string stopFile = (stop / "libquarnel.so").string();

    struct Case {
        std::string_view name;
        std::function<void(const fs::path&)> make;
        std::string loaderWords;
        std::string reason; // of the stop
    };
    // Where the header itself explains the refusal, that reason is given. Otherwise the loader's
    // words are used, with a leading name removed if it is this file's, by short name or full
    // path. The name libneeded.so stays, because it tells which other library was not found.
    const Case cases[] = {
        {"a text file", [](const fs::path& p) { writeText(p, std::string(100, 'x')); },
         stopFile + ": invalid ELF header", "invalid ELF header: not an ELF file"},
        {"a cut header",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64, 20); },
         stopFile + ": file too short", "file too short"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         stopFile + ": cannot read file data: Is a directory", "a folder, not a file"},
        // Headers that look right: the loader's words, without the file it names.
        {"a header that looks right, refused as an executable",
         [](const fs::path& p) { fs::copy_file(reference, p); },
         "libquarnel.so: cannot dynamically load position-independent executable",
         "cannot dynamically load position-independent executable"},
        {"a library that needs a missing one",
         [](const fs::path& p) { fs::copy_file(reference, p); },
         "libneeded.so: cannot open shared object file: No such file or directory",
         "libneeded.so: cannot open shared object file: No such file or directory"},
        {"a library the loader named by its path",
         [](const fs::path& p) { fs::copy_file(reference, p); }, stopFile + ": undefined symbol: f",
         "undefined symbol: f"},
        {"a library without the loader's words",
         [](const fs::path& p) { fs::copy_file(reference, p); }, "",
         "the loader did not take it, although its ELF header looks right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // The previous row may have left a file or a folder here. copy_file throws if its target
        // exists, so the place has to be cleared first.
        fs::remove_all(stopFile, ignored);
        c.make(stopFile);
        // The empty second argument says that no library was loaded, which makes the list end at
        // the stop.
        const auto files = diagnostics::passedOver("libquarnel.so", "", path, {}, c.loaderWords);
        ASSERT_EQ(files.size(), 3U);
        EXPECT_EQ(files[0].path, (wrongClass / "libquarnel.so").string());
        EXPECT_EQ(files[0].reason, "wrong ELF class: ELFCLASS32");
        EXPECT_FALSE(files[0].stopped);
        EXPECT_EQ(files[1].path, (wrongMachine / "libquarnel.so").string());
        EXPECT_FALSE(files[1].stopped);
        EXPECT_EQ(files[2].path, stopFile);
        EXPECT_EQ(files[2].reason, c.reason);
        EXPECT_TRUE(files[2].stopped);
    }

    // A relative folder, named by the loader as it was given, read from the folder the load
    // started in.
    const auto relative =
        diagnostics::passedOver("libquarnel.so", "", "stop", scratch.folder("").string(),
                                "stop/libquarnel.so: undefined symbol: g");
    // The stop folder still holds the sound copy made by the last row above, so the reason has to
    // come from the loader's words. Both the relative name in those words and the entry "stop" are
    // matched to the full path.
    ASSERT_EQ(relative.size(), 1U);
    EXPECT_EQ(relative[0].path, stopFile);
    EXPECT_EQ(relative[0].reason, "undefined symbol: g");
}

TEST(PassedOver, AnEmptyEntryIsTheCurrentDirectory) {
    const TemporaryFolder scratch;
    const fs::path here = scratch.folder("here");
    writeElf(here / "libquarnel.so", ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64);
    // The current directory belongs to the whole process. It is restored before the checks,
    // because a failing ASSERT_EQ returns from the test at once and would leave later tests in a
    // folder about to be removed.
    const fs::path before = fs::current_path();
    fs::current_path(here);
    // The colon at the end makes the second entry empty. The file found through it is reported by
    // its full path, not as a bare name.
    const auto files = diagnostics::passedOver("libquarnel.so", reference.string(), "/nowhere:");
    fs::current_path(before);
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].path, (here / "libquarnel.so").string());
}

TEST(PassedOver, PathsComeSanitized) {
    const TemporaryFolder scratch;
    // A Linux file name may contain a newline or an escape byte. Just those two bytes are
    // replaced; the "[31m" after the escape is ordinary text and stays.
    const fs::path odd = scratch.folder("a\nb\x1B[31m");
    writeElf(odd / "libquarnel.so", ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386);
    const auto files = diagnostics::passedOver("libquarnel.so", "", odd.string());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_NE(files[0].path.find("a" + fffd + "b" + fffd + "[31m/libquarnel.so"), std::string::npos)
        << files[0].path;
}

TEST(SearchPath, AnEmptyEntryIsOneAtEitherEndOrBetweenTwoSeparators) {
    // An empty path has no entries at all, so it gives false, while ":" alone has an empty entry
    // on both sides. Two different separators side by side, as in "/a:;/b", also enclose one.
    const struct {
        std::string_view path;
        bool empty;
    } cases[] = {
        {"", false},      {"/a", false}, {"/a:/b", false}, {"/a;/b", false},
        {":/a", true},    {"/a:", true}, {"/a::/b", true}, {":", true},
        {"/a;;/b", true}, {";/a", true}, {"/a:;/b", true}, {"/a:/b:", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(diagnostics::hasEmptyEntry(c.path), c.empty);
    }
}

TEST(SearchPath, AnEntryThatNamesNoFolderIsWarnedAboutOnce) {
    const TemporaryFolder scratch;
    const fs::path here = scratch.folder("here");
    scratch.folder("here/built");
    writeText(here / "file", "");
    const std::string warning =
        "quarnel_test: LD_LIBRARY_PATH has an entry that names no existing folder: ";
    // Relative entries are resolved against the folder passed as the last argument. "build" and
    // "./build" therefore name the same folder and give one line, and an empty entry or "." names
    // that folder itself, which exists. A regular file is warned about like a missing folder.
    const struct {
        std::string_view name;
        std::string path;
        std::string lines;
    } cases[] = {
        {"folders that are there", here.string() + ":built::.", ""},
        {"a folder misspelt", here.string() + ":" + (here / "biult").string(),
         warning + (here / "biult").string() + "\n"},
        {"a file", (here / "file").string(), warning + (here / "file").string() + "\n"},
        {"a relative folder not made yet, twice", "build;./build",
         warning + (here / "build").string() + "\n"},
        {"two", "/nonexistent:built:/nowhere", warning + "/nonexistent\n" + warning + "/nowhere\n"},
        {"a name that must be sanitized", "/no\x1B[31m", warning + "/no" + fffd + "[31m\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diagnostics::missingFolderLines("quarnel_test", "LD_LIBRARY_PATH", c.path,
                                                  here.string()),
                  c.lines);
    }
}

TEST(Lines, BeginWithTheProgramAndCarryNoControls) {
    EXPECT_EQ(diagnostics::loadedFromLine("quarnel_test", "quarnel", "/usr/lib/libquarnel.so"),
              "quarnel_test: quarnel loaded from /usr/lib/libquarnel.so\n");
    // The newline in the path is replaced, so a path cannot break the message into two lines.
    EXPECT_EQ(diagnostics::loadedFromLine("quarnel-check", "TLBINF32", "/x\n/libTLBINF32.so"),
              "quarnel-check: TLBINF32 loaded from /x" + fffd + "/libTLBINF32.so\n");
    // The third entry sets the stopped flag and so gets the wording for the file that ended the
    // search; the first two leave it at its default of false.
    EXPECT_EQ(diagnostics::passedOverLines("quarnel_test", {{"/a/libquarnel.so", "why"},
                                                            {"/b/libquarnel.so", "because"},
                                                            {"/c/libquarnel.so", "so", true}}),
              "quarnel_test: passed over /a/libquarnel.so: why\n"
              "quarnel_test: passed over /b/libquarnel.so: because\n"
              "quarnel_test: the loader stopped at /c/libquarnel.so: so\n");
    // Without an empty entry the result is an empty string, so a caller can print it without
    // checking first.
    EXPECT_EQ(diagnostics::emptyEntryLine("quarnel_test", "LD_LIBRARY_PATH", "/a"), "");
    EXPECT_EQ(diagnostics::emptyEntryLine("quarnel_test", "LD_LIBRARY_PATH", "/a:"),
              "quarnel_test: LD_LIBRARY_PATH has an empty entry, so the loader also searches the "
              "current directory (" +
                  fs::current_path().string() + ") for libraries\n");
}

} // namespace
