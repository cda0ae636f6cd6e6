#include "TemporaryFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <random>
#endif

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// A new folder of its own name under the system's temporary one.
fs::path madeFolder() {
    const fs::path under = fs::temp_directory_path();
#ifdef _WIN32
    // No mkdtemp: a random name, taken only by a folder that was not there before.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = under / ("quarnel_test-scratch-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(path, error)) {
            return path;
        }
        if (error) {
            throw std::system_error(error, "cannot make a folder in " + under.string());
        }
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "cannot make a folder of a new name in " + under.string());
#else
    std::string pattern = (under / "quarnel_test-scratch-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot make a folder in " + under.string());
    }
    return pattern;
#endif
}

// Gives the owner what it takes to empty and remove `path` and everything under it that is not
// a link: a folder it may not write or search, or on Windows a read-only file, cannot be.
void openUp(const fs::path& path) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::symlink || type == fs::file_type::not_found) {
        return;
    }
    const bool isFolder = type == fs::file_type::directory;
    fs::permissions(path, isFolder ? fs::perms::owner_all : fs::perms::owner_write,
                    fs::perm_options::add, error);
    if (!isFolder) {
        return;
    }
    for (fs::directory_iterator entry(path, error), end; !error && entry != end;
         entry.increment(error)) {
        openUp(entry->path());
    }
}

} // namespace

bool removeTree(const fs::path& path) noexcept {
    try {
        std::error_code error;
        fs::remove_all(path, error);
        if (!error) {
            return true;
        }
        openUp(path);
        error.clear();
        fs::remove_all(path, error);
        return !error;
    } catch (...) { // std::bad_alloc from the paths
        return false;
    }
}

TemporaryFolder::TemporaryFolder() : path_(madeFolder()) {}

TemporaryFolder::~TemporaryFolder() {
    if (removeTree(path_)) {
        return;
    }
    try { // the name as text may need memory
        std::fprintf(stderr, "TemporaryFolder: cannot remove %s\n", path_.string().c_str());
    } catch (...) { // nothing more can be said from a destructor
    }
}

std::string TemporaryFolder::operator/(std::string_view name) const {
    std::string path = path_.string();
    path += '/';
    path += name;
    return path;
}

fs::path TemporaryFolder::folder(std::string_view name) const {
    const fs::path made = path_ / name;
    fs::create_directories(made);
    return made;
}

} // namespace testsupport
