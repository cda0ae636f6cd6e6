// What the program says about the library files it found: which was loaded, which were passed
// over and why, read from headers without running them. Runs against folders it makes itself.
#include "ElfFile.h"
#include "LoadDiagnostics.h"
#include "PlatformLibrary.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string fffd = "\xEF\xBF\xBD";

// A folder of its own under the system's temporary one, removed at the end.
class Scratch {
public:
    Scratch() {
        std::string name = (fs::temp_directory_path() / "load_diagnostics_XXXXXX").string();
        root_ = mkdtemp(name.data());
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(root_, error);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    fs::path folder(const std::string& name) const {
        fs::create_directories(root_ / name);
        return root_ / name;
    }

private:
    fs::path root_;
};

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

const fs::path reference = QUARNEL_REFERENCE_LIBRARY;

struct Refusal {
    std::string_view name;
    std::function<void(const fs::path&)> make;
    std::string reason;
};

TEST(LibraryFileRefusal, ReadsTheReasonFromTheHeaderAlone) {
    const Scratch scratch;
    const fs::path folder = scratch.folder("files");
    const Refusal cases[] = {
        {"a 32-bit build",
         [](const fs::path& p) { writeElf(p, ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386); },
         "wrong ELF class: ELFCLASS32"},
        {"a big-endian build",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2MSB, ET_DYN, EM_X86_64); },
         "wrong data encoding: ELFDATA2MSB (big-endian)"},
        {"another machine's build",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64); },
         "wrong machine: machine 183 (AArch64), this program is for machine 62 (x86-64)"},
        {"an executable",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_EXEC, EM_X86_64); },
         "not a shared library: ELF type ET_EXEC (an executable)"},
        {"an object file",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_REL, EM_X86_64); },
         "not a shared library: ELF type ET_REL (an object file)"},
        {"a cut header",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_X86_64, 20); },
         "file too short"},
        {"a 32-bit header alone, shorter than ours",
         [](const fs::path& p) { writeElf(p, ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386, 52); },
         "file too short"},
        {"a linker script",
         [](const fs::path& p) {
             writeText(p, "/* GNU ld script */\n" + std::string(80, ' ') +
                              "\nINPUT(libquarnel.so.1)\n");
         },
         "invalid ELF header: not an ELF file"},
        {"an empty file", [](const fs::path& p) { writeText(p, ""); }, "file too short"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"a FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, "not a regular file"},
        {"a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere.so", p); },
         "cannot be opened: No such file or directory"},
        {"a sound library", [](const fs::path& p) { fs::copy_file(reference, p); }, ""},
    };
    int n = 0;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / ("lib" + std::to_string(++n) + ".so");
        c.make(path);
        EXPECT_EQ(platform::libraryFileRefusal(path.string()), c.reason);
    }
}

TEST(PassedOver, NamesEveryOtherFileOnThePathWithItsReason) {
    const Scratch scratch;
    const fs::path wrongClass = scratch.folder("m32");
    const fs::path loaded = scratch.folder("mine");
    const fs::path later = scratch.folder("later");
    const fs::path link = scratch.folder("link");
    const fs::path empty = scratch.folder("empty");
    writeElf(wrongClass / "libquarnel.so", ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386);
    fs::copy_file(reference, loaded / "libquarnel.so");
    fs::copy_file(reference, later / "libquarnel.so");
    fs::create_symlink(loaded / "libquarnel.so", link / "libquarnel.so");

    const std::string path = wrongClass.string() + ":" + empty.string() + ":" + loaded.string() +
                             ";" + link.string() + ":" + later.string() + ":" +
                             wrongClass.string() + "/";
    const auto files =
        diagnostics::passedOver("libquarnel.so", (loaded / "libquarnel.so").string(), path);
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].path, (wrongClass / "libquarnel.so").string());
    EXPECT_EQ(files[0].reason, "wrong ELF class: ELFCLASS32");
    EXPECT_EQ(files[1].path, (later / "libquarnel.so").string());
    EXPECT_EQ(files[1].reason, "the search stopped at " + (loaded / "libquarnel.so").string() +
                                   ", which comes first");

    // Refused by the loader: every file is one it passed over.
    const auto refused = diagnostics::passedOver("libquarnel.so", "", path);
    ASSERT_EQ(refused.size(), 3U);
    EXPECT_EQ(refused[1].reason, "the loader did not take it, although its ELF header looks right");
}

TEST(PassedOver, AnEmptyEntryIsTheCurrentDirectory) {
    const Scratch scratch;
    const fs::path here = scratch.folder("here");
    writeElf(here / "libquarnel.so", ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64);
    const fs::path before = fs::current_path();
    fs::current_path(here);
    const auto files = diagnostics::passedOver("libquarnel.so", reference.string(), "/nowhere:");
    fs::current_path(before);
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].path, (here / "libquarnel.so").string());
}

TEST(PassedOver, PathsComeSanitized) {
    const Scratch scratch;
    const fs::path odd = scratch.folder("a\nb\x1B[31m");
    writeElf(odd / "libquarnel.so", ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386);
    const auto files = diagnostics::passedOver("libquarnel.so", "", odd.string());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_NE(files[0].path.find("a" + fffd + "b" + fffd + "[31m/libquarnel.so"), std::string::npos)
        << files[0].path;
}

TEST(SearchPath, AnEmptyEntryIsOneAtEitherEndOrBetweenTwoSeparators) {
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

TEST(Lines, BeginWithTheProgramAndCarryNoControls) {
    EXPECT_EQ(diagnostics::loadedFromLine("quarnel_test", "quarnel", "/usr/lib/libquarnel.so"),
              "quarnel_test: quarnel loaded from /usr/lib/libquarnel.so\n");
    EXPECT_EQ(diagnostics::loadedFromLine("quarnel-check", "TLBINF32", "/x\n/libTLBINF32.so"),
              "quarnel-check: TLBINF32 loaded from /x" + fffd + "/libTLBINF32.so\n");
    EXPECT_EQ(diagnostics::passedOverLines(
                  "quarnel_test", {{"/a/libquarnel.so", "why"}, {"/b/libquarnel.so", "because"}}),
              "quarnel_test: passed over /a/libquarnel.so: why\n"
              "quarnel_test: passed over /b/libquarnel.so: because\n");
    EXPECT_EQ(diagnostics::emptyEntryLine("quarnel_test", "LD_LIBRARY_PATH", "/a"), "");
    EXPECT_EQ(diagnostics::emptyEntryLine("quarnel_test", "LD_LIBRARY_PATH", "/a:"),
              "quarnel_test: LD_LIBRARY_PATH has an empty entry, so the loader also searches the "
              "current directory (" +
                  fs::current_path().string() + ") for libraries\n");
}

} // namespace
