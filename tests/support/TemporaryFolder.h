#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// A folder of the test's own under the system's temporary folder (TMPDIR), that no other test,
// run or user shares: a new name each time, made at once (no other process can take the name
// first) and, on Linux, open to its owner alone. It goes with all it holds when the object goes,
// whatever a test left in it: folders without permissions are opened up to be emptied; links are
// removed, never followed, so nothing outside it goes with it. The destructor never throws.
class TemporaryFolder {
public:
    // Throws std::system_error when no folder can be made; nothing is ever written elsewhere.
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

    // The path of `name` in it, as text, "<path>/name"; nothing is made.
    std::string operator/(std::string_view name) const;

    // The folder `name` in it ("a/b" is allowed, "" is the folder itself), made with its parents
    // if it is not there.
    std::filesystem::path folder(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// Removes `path` and all it holds, as the destructor above does; a path that is not there is no
// error. False when something could not be removed. Never throws.
bool removeTree(const std::filesystem::path& path) noexcept;

} // namespace testsupport
