/*
 * Builds the table of files a library search may meet, pairing a function that makes the file with
 * the line expected about it. A test calls make on a path of its choice, then lineAbout() to put
 * that path into the expected text.
 */
#include "SearchCases.h"

#include "ElfFile.h"

#include <elf.h>
#include <fstream>

namespace fs = std::filesystem;

std::vector<SearchCase> searchCases(const fs::path& good, const fs::path& executable) {
    // The lambdas capture the paths by value, because the rows outlive the references passed in.
    return {
        {"a 32-bit build",
         [](const fs::path& p) { writeElf(p, ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386, 4096); },
         "passed over {file}: wrong ELF class: ELFCLASS32", true},
        {"another machine's build",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_DYN, EM_AARCH64, 4096); },
         "passed over {file}: wrong machine: machine 183 (AArch64), this program is for machine "
         "62 (x86-64)",
         true},
        {"no file", [](const fs::path&) {}, "", true},
        {"a good build that may not be read",
         [good](const fs::path& p) {
             fs::copy_file(good, p);
             // Taken away after the copy, so the file is whole and what stops the open is its
             // mode.
             fs::permissions(p, fs::perms::none);
         },
         "passed over {file}: cannot be opened: Permission denied", true, true},
        {"a text file", [](const fs::path& p) { std::ofstream(p) << std::string(200, 'x'); },
         "the loader stopped at {file}: invalid ELF header: not an ELF file", false},
        {"a build cut in its ELF header",
         [good](const fs::path& p) {
             fs::copy_file(good, p);
             // 20 bytes end just after e_machine (offsets 18 and 19), so the magic, class and
             // machine can still be read, while the 64-byte header of a 64-bit file is incomplete.
             fs::resize_file(p, 20);
         },
         "the loader stopped at {file}: file too short", false},
        {"an executable", [executable](const fs::path& p) { fs::copy_file(executable, p); },
         "the loader stopped at {file}: cannot dynamically load position-independent executable",
         false},
        {"a header of an executable",
         [](const fs::path& p) { writeElf(p, ELFCLASS64, ELFDATA2LSB, ET_EXEC, EM_X86_64, 4096); },
         "the loader stopped at {file}: not a shared library: ELF type ET_EXEC (an executable)",
         false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         "the loader stopped at {file}: a folder, not a file", false},
    };
}

std::string lineAbout(const SearchCase& c, const fs::path& file) {
    std::string line = c.line;
    if (const std::size_t at = line.find("{file}"); at != std::string::npos) {
        // 6 is the length of "{file}". The first occurrence is replaced; a line without one, such
        // as the empty line, comes back unchanged.
        line.replace(at, 6, file.string());
    }
    return line;
}
