#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a command-line program says on standard error when it has loaded an outside library by
// name, so that its user knows which file answered: the file loaded, every file of that name
// on the loader's search path that was passed over and why (or, when the load failed, the file
// at which the loader stopped), and a search path that makes the loader look in the current
// directory or names a folder that is not there. Every path and reason comes sanitized; each
// line begins with the program's name and a colon, and ends with a newline.
//
//   quarnel_test: quarnel loaded from /usr/lib/quarnel_test/libquarnel.so
//   quarnel_test: passed over /home/me/build/libquarnel.so: wrong ELF class: ELFCLASS32
//   quarnel_test: the loader stopped at /home/me/new/libquarnel.so: file too short
//   quarnel_test: LD_LIBRARY_PATH has an empty entry, so the loader also searches the current
//   directory (/home/me) for libraries
//   quarnel_test: LD_LIBRARY_PATH has an entry that names no existing folder: /home/me/biuld
//
// (the fourth is one line). Where the platform has no search-path variable (Windows), only the
// first line is ever made. Nothing here runs any code of a library file.
namespace diagnostics {

// A file named like the library in a folder of the search path that is not the loaded one:
// one that the loader passed over, or the one at which it stopped and failed the load.
struct PassedOver {
    std::string path;     // sanitized, absolute
    std::string reason;   // sanitized: from its ELF header, the loader's words, or why the
                          // search did not reach it
    bool stopped = false; // the load failed at this file
};

// The files named `fileName` in the folders of `searchPath` (the value of the platform's
// search-path variable, entries as the loader reads them, an empty entry meaning the current
// directory) other than the file at `loadedPath`, in search order, each once. With an empty
// `loadedPath` (the load failed) the files up to the one at which the loader stopped, if it
// stopped at one of them: that one last, `stopped`, with the loader's words `loaderWords`
// where its header tells nothing. Relative entries are read from `folder`, the folder the
// process was in when it loaded (a library's initialiser may have moved it since); empty for
// the current one.
std::vector<PassedOver> passedOver(std::string_view fileName, std::string_view loadedPath,
                                   std::string_view searchPath, std::string_view folder = {},
                                   std::string_view loaderWords = {});

// The folder this process is in now ("." when it cannot tell): taken before a load, for the
// lines after it.
std::string workingFolder();

// The value of the platform's search-path variable in this process: empty when it is unset, or
// where the platform has none.
std::string_view searchPathOfProcess() noexcept;

// Whether `searchPath` has an empty entry: a leading or trailing separator, or two together.
bool hasEmptyEntry(std::string_view searchPath);

// "<program>: <name> loaded from <loadedPath>\n"
std::string loadedFromLine(std::string_view program, std::string_view name,
                           std::string_view loadedPath);
// "<program>: passed over <path>: <reason>\n" for each file, and for the one at which the
// loader stopped "<program>: the loader stopped at <path>: <reason>\n".
std::string passedOverLines(std::string_view program, const std::vector<PassedOver>& files);
// The empty-entry warning naming the variable and the current directory (`folder`, or the one
// the process is in when empty), or "" without one.
std::string emptyEntryLine(std::string_view program, std::string_view variable,
                           std::string_view searchPath, std::string_view folder = {});

// One warning for each entry of `searchPath` that names no existing folder (a typing error,
// a build not made yet), read from `folder` (the current one when empty), each once:
// "<program>: LD_LIBRARY_PATH has an entry that names no existing folder: /home/me/biuld\n".
std::string missingFolderLines(std::string_view program, std::string_view variable,
                               std::string_view searchPath, std::string_view folder = {});

// The lines for a library just loaded (or refused: empty `loadedPath`), read against the
// search-path variable of this process: the "loaded from" line (when loaded), then the
// passed-over lines, then, when `warnSearchPath`, the warnings about the variable's entries. A
// program gives `warnSearchPath` at its first load only, as the variable does not change.
// `folder` is the one the process was in when it loaded; `loaderWords`, the loader's refusal.
std::string afterLoad(std::string_view program, std::string_view name, std::string_view fileName,
                      std::string_view loadedPath, bool warnSearchPath, std::string_view folder,
                      std::string_view loaderWords = {});

} // namespace diagnostics
