#pragma once

// What the process tests of quarnel-check share: where the checker, our reference builds and
// the fixtures are, ways to run the checker, and readers of its report.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

namespace processtest {

extern const std::string checker;
extern const std::string referenceFolder;
extern const std::string fixtureFolder;

std::string referenceQuarnel();
std::string referenceTlbinf32();
std::string fixture(const std::string& folder, const std::string& file);

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
    double seconds = 0.0; // until both pipes were closed and the checker had ended
    std::size_t signalledAt = 0;
};

// Environment changes for the child: a value to set, or nothing to unset.
using Environment = std::map<std::string, std::optional<std::string>>;

// In a child that has just forked: becomes the checker with these arguments and changes to the
// environment, without the test's own search path for libraries.
[[noreturn]] void execChecker(const std::vector<std::string>& arguments,
                              const Environment& environment);

// How the child ended: its exit status, or 128 and the signal that ended it.
int exitStatus(pid_t pid);

// Where the checker's standard output goes: a pipe that is read, a full disk, nowhere, or a
// pipe whose reader has gone (as in `quarnel-check | true`).
enum class Output { pipe, full, closed, readerGone };

// stdout and stderr through pipes, as in a script, read until both are closed (as a reader
// such as `tail` waits).
Finished run(const std::vector<std::string>& arguments, const Environment& environment = {},
             Output output = Output::pipe);

// stdout and stderr on a terminal, as a person at a shell sees them.
Finished runOnTerminal(const std::vector<std::string>& arguments);

// Standard error on a terminal and standard output into a pipe, as in `quarnel-check --json >
// file` at a shell. With a `signal`, the checker gets it once it has drawn its bar; `signalledAt`
// is then where its standard error stood. Ends within a bounded time: a checker still running
// after it is killed.
Finished runWithTerminalError(const std::vector<std::string>& arguments,
                              const Environment& environment, int signal = 0);

std::vector<std::string> against(const std::string& quarnel, const std::string& tlbinf32,
                                 const std::string& range, std::vector<std::string> more = {});

struct Row {
    bool found = false;
    bool missing = false;
    std::uint64_t calls = 0;
    std::uint64_t failures = 0;
    std::uint64_t unreturned = 0; // in the table of the contracts
};

// The row of a function in a table of the text report: the contracts' or the comparison's.
Row rowOf(const std::string& out, const std::string& function);

extern const std::vector<std::string> functions;

std::string sha256sum(const std::string& path);

// A folder of its own under the system's temporary folder, removed with what it holds; its
// path is empty when it could not be made.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quarnel-check-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        } else {
            ADD_FAILURE() << "mkdtemp failed";
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::string& path() const noexcept { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// This run's own folder for the files that tests write to be read back: runs side by side,
// of another build's tests too, never write into each other's (a library copied over one that
// a checker has loaded would change under it).
const std::string& runFolder();

} // namespace processtest
