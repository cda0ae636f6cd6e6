#pragma once

// What the process tests of quarnel-check share: where the checker, our reference builds and
// the fixtures are, ways to run the checker (a ChildProcess of the test support), and readers
// of its report.
#include "ChildProcess.h"
#include "TemporaryFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace processtest {

using testsupport::Environment;
using testsupport::TemporaryFolder;

extern const std::string checker;
extern const std::string referenceFolder;
extern const std::string fixtureFolder;

std::string referenceQuarnel();
std::string referenceTlbinf32();
std::string fixture(const std::string& folder, const std::string& file);

struct Finished : testsupport::Ended {
    std::size_t signalledAt = 0; // where standard error stood when runWithTerminalError signalled
};

// Where the checker's standard output goes: a pipe that is read, a full disk, nowhere, or a
// pipe whose reader has gone (as in `quarnel-check | true`).
using Output = testsupport::Stream;

// The checker with these arguments and changes to the environment, without the test's own
// search path for libraries; its standard output and error through pipes, as in a script.
testsupport::Start checkerStart(const std::vector<std::string>& arguments,
                                const Environment& environment = {});

// Runs `start` to its end. A checker still running, or whose output is still open, after two
// minutes is killed with its process group, and the test fails; so does one that did not
// start, but for a start unprivileged that root here cannot give (see notStarted).
Finished runChecker(const testsupport::Start& start);

// stdout and stderr through pipes, as in a script, read until both are closed (as a reader
// such as `tail` waits).
Finished run(const std::vector<std::string>& arguments, const Environment& environment = {},
             Output output = Output::pipe);

// stdout and stderr on a terminal, as a person at a shell sees them; all of it in `out`.
Finished runOnTerminal(const std::vector<std::string>& arguments);

// Standard error on a terminal and standard output into a pipe, as in `quarnel-check --json >
// file` at a shell. With a `signal`, the checker gets it once it has drawn its bar; `signalledAt`
// is then where its standard error stood.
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

// This run's own folder for the files that tests write to be read back: runs side by side,
// of another build's tests too, never write into each other's (a library copied over one that
// a checker has loaded would change under it).
const std::string& runFolder();

} // namespace processtest
