/*
 * Builds the text that tells a user which library file was loaded and what became of the others of
 * that name. afterLoad joins the parts: it reads the search-path variable, has passedOver walk its
 * folders, and adds the warnings about its entries. Relative paths are resolved against one
 * folder, passed down through every step, because the process may have changed directory since the
 * load. Files are examined through the file system and platform::libraryFileRefusal, and paths and
 * reasons are sanitized as they enter the results.
 */
#include "LoadDiagnostics.h"

#include "PlatformLibrary.h"
#include "Sanitize.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace diagnostics {

namespace {

namespace fs = std::filesystem;

// The entries are views into `searchPath` and live no longer than its text. Empty ones are kept:
// with ':' as the separator, "a::b" gives "a", "" and "b", and "a:" gives "a" and "".
std::vector<std::string_view> entriesOf(std::string_view searchPath) {
    std::vector<std::string_view> entries;
    if (searchPath.empty()) {
        return entries;
    }
    while (true) {
        const std::size_t end = searchPath.find_first_of(platform::searchPathSeparators());
        entries.push_back(searchPath.substr(0, end));
        if (end == std::string_view::npos) {
            return entries;
        }
        searchPath.remove_prefix(end + 1);
    }
}

// `path` made absolute against `folder`, as the loader resolved it from there.
fs::path wholePath(const fs::path& path, const fs::path& folder) {
    // Works on the text alone: "../lib" from "/home/me" gives "/home/lib". Links are not resolved,
    // which is why files are compared with sameFile.
    return (path.is_absolute() ? path : folder / path).lexically_normal();
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    // Follows links, so two names of one file match. A file that is missing or cannot be examined
    // counts as different instead of throwing.
    return fs::equivalent(a, b, error) && !error;
}

// The loader's words about `candidate` without the name it begins them with, which is the file
// already named: "libquarnel.so: cannot dynamically load executable" or "lib/libquarnel.so:
// undefined symbol: f" give "cannot dynamically load executable" and "undefined symbol: f".
// Words about another file (a library it needs) are kept whole.
std::string withoutTheFile(std::string_view words, const fs::path& candidate,
                           std::string_view fileName, const fs::path& folder) {
    // Tries each ": " in turn, not just the first, because the file's own path may contain one.
    for (std::size_t colon = words.find(": "); colon != std::string_view::npos;
         colon = words.find(": ", colon + 1)) {
        const std::string_view name = words.substr(0, colon);
        if (name == fileName || sameFile(wholePath(fs::path(name), folder), candidate)) {
            return std::string(words.substr(colon + 2));
        }
    }
    return std::string(words);
}

// The folder given, or the current one.
std::string folderOr(std::string_view folder) {
    return folder.empty() ? workingFolder() : std::string(folder);
}

} // namespace

// Uses the overload that reports an error instead of throwing, since the current directory may
// have been removed.
std::string workingFolder() {
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    return error ? std::string(".") : folder.string();
}

// The view points into the process's environment, so a later change to the variable can invalidate
// it.
std::string_view searchPathOfProcess() noexcept {
    const char* variable = platform::searchPathVariable();
    const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
    return value != nullptr ? value : "";
}

bool hasEmptyEntry(std::string_view searchPath) {
    // An unset or empty variable has no entries: it adds no folder at all.
    const std::vector<std::string_view> entries = entriesOf(searchPath);
    return std::any_of(entries.begin(), entries.end(),
                       [](std::string_view entry) { return entry.empty(); });
}

// Each entry's candidate passes the tests in a fixed order: missing files and repeats drop out,
// the loaded file is noted, files after it are reported as not reached, and the rest are asked for
// their refusal. After a failed load the walk ends at the first file the loader would not have
// gone past.
std::vector<PassedOver> passedOver(std::string_view fileName, std::string_view loadedPath,
                                   std::string_view searchPath, std::string_view folder,
                                   std::string_view loaderWords) {
    std::vector<PassedOver> files;
    if (platform::searchPathVariable() == nullptr) {
        return files;
    }
    const fs::path from = folderOr(folder);
    // Stays empty when the load failed; the tests below use that to tell the two cases apart.
    const fs::path loaded = loadedPath.empty() ? fs::path() : wholePath(fs::path(loadedPath), from);
    std::vector<fs::path> seen;
    std::string reached; // the file the search stopped at, when it lies on the search path
    for (const std::string_view entry : entriesOf(searchPath)) {
        const fs::path candidate =
            wholePath((entry.empty() ? fs::path(".") : fs::path(entry)) / fs::path(fileName), from);
        std::error_code error;
        // Does not follow a link, so one whose target is missing still counts as a file found
        // here.
        const fs::file_status status = fs::symlink_status(candidate, error);
        if (error || !fs::exists(status)) {
            continue;
        }
        bool twice = false;
        for (const fs::path& earlier : seen) {
            // The comparison of paths catches a repeated dangling link, for which sameFile gives
            // false.
            twice = twice || earlier == candidate || sameFile(earlier, candidate);
        }
        if (twice) {
            continue;
        }
        seen.push_back(candidate);
        // If the loaded file lies outside the search path this never matches, `reached` stays
        // empty, and every candidate is asked for its refusal.
        if (!loaded.empty() && sameFile(candidate, loaded)) {
            reached = candidate.string();
            continue;
        }
        if (!reached.empty()) {
            files.push_back({sanitize(candidate.string()),
                             sanitize("the search stopped at " + reached + ", which comes first")});
            continue;
        }
        platform::Refusal refusal = platform::libraryFileRefusal(candidate.string());
        // A refusal with `searchGoesOn` set is one the loader passes over, so it falls through to
        // the plain entry below even when the load failed.
        if (loaded.empty() && !refusal.searchGoesOn) {
            // The load failed here: the loader looked no further.
            if (refusal.reason.empty()) {
                // The reason from the file itself comes first, then the loader's words, and the
                // general sentence only when both are empty.
                refusal.reason = loaderWords.empty()
                                     ? std::string("the loader did not take it, although its "
                                                   "ELF header looks right")
                                     : withoutTheFile(loaderWords, candidate, fileName, from);
            }
            files.push_back({sanitize(candidate.string()), sanitize(refusal.reason), true});
            break;
        }
        if (refusal.reason.empty()) {
            refusal.reason = "the loader did not take it, although its ELF header looks right";
        }
        files.push_back({sanitize(candidate.string()), sanitize(refusal.reason)});
    }
    return files;
}

std::string loadedFromLine(std::string_view program, std::string_view name,
                           std::string_view loadedPath) {
    return std::string(program) + ": " + sanitize(name) + " loaded from " + sanitize(loadedPath) +
           "\n";
}

std::string passedOverLines(std::string_view program, const std::vector<PassedOver>& files) {
    std::string lines;
    for (const PassedOver& file : files) {
        lines += std::string(program) +
                 (file.stopped ? ": the loader stopped at " : ": passed over ") + file.path + ": " +
                 file.reason + "\n";
    }
    return lines;
}

std::string emptyEntryLine(std::string_view program, std::string_view variable,
                           std::string_view searchPath, std::string_view folder) {
    // Tested first, so that folderOr asks for the current directory only when there is a line to
    // write.
    if (!hasEmptyEntry(searchPath)) {
        return {};
    }
    return std::string(program) + ": " + sanitize(variable) +
           " has an empty entry, so the loader also searches the current directory (" +
           sanitize(folderOr(folder)) + ") for libraries\n";
}

std::string missingFolderLines(std::string_view program, std::string_view variable,
                               std::string_view searchPath, std::string_view folder) {
    const fs::path from = folderOr(folder);
    std::vector<fs::path> warned;
    std::string lines;
    for (const std::string_view entry : entriesOf(searchPath)) {
        if (entry.empty()) {
            continue; // the current directory, which has a warning of its own
        }
        const fs::path whole = wholePath(fs::path(entry), from);
        std::error_code error;
        // An entry that names a regular file is warned about too, as it is no directory. Paths are
        // compared after normalising, so "lib" and "./lib" give one warning.
        if (fs::is_directory(whole, error) ||
            std::find(warned.begin(), warned.end(), whole) != warned.end()) {
            continue;
        }
        warned.push_back(whole);
        lines += std::string(program) + ": " + sanitize(variable) +
                 " has an entry that names no existing folder: " + sanitize(whole.string()) + "\n";
    }
    return lines;
}

std::string afterLoad(std::string_view program, std::string_view name, std::string_view fileName,
                      std::string_view loadedPath, bool warnSearchPath, std::string_view folder,
                      std::string_view loaderWords) {
    const char* variable = platform::searchPathVariable();
    const std::string_view searchPath = searchPathOfProcess();
    std::string lines;
    if (!loadedPath.empty()) {
        lines += loadedFromLine(program, name, loadedPath);
    }
    // Runs after a failed load as well: the empty `loadedPath` makes passedOver look for the file
    // at which the loader stopped.
    lines +=
        passedOverLines(program, passedOver(fileName, loadedPath, searchPath, folder, loaderWords));
    // The null test must come before the calls, which turn `variable` into a string_view.
    if (warnSearchPath && variable != nullptr) {
        lines += emptyEntryLine(program, variable, searchPath, folder);
        lines += missingFolderLines(program, variable, searchPath, folder);
    }
    return lines;
}

} // namespace diagnostics
