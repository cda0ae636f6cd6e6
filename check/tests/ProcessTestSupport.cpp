// Running quarnel-check as a process for the process tests: through pipes, on a terminal, or
// with only standard error on one, each bounded in time.
#include "ProcessTestSupport.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace processtest {

namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

const std::string checker = fromEnvironment("QUARNEL_CHECK");
const std::string referenceFolder = fromEnvironment("REFERENCE_FOLDER");
const std::string fixtureFolder = fromEnvironment("FIXTURE_FOLDER");

std::string referenceQuarnel() {
    return referenceFolder + "/libquarnel.so";
}
std::string referenceTlbinf32() {
    return referenceFolder + "/libTLBINF32.so";
}
std::string fixture(const std::string& folder, const std::string& file) {
    return fixtureFolder + "/" + folder + "/" + file;
}

testsupport::Start checkerStart(const std::vector<std::string>& arguments,
                                const Environment& environment) {
    testsupport::Start start;
    start.executable = checker;
    start.arguments = arguments;
    start.environment = environment;
    // The search path of the test's own environment must not choose the library.
    start.environment.try_emplace("LD_LIBRARY_PATH", std::nullopt);
    start.limit = std::chrono::minutes(2);
    return start;
}

namespace {

// Reads the child to its end, calling `afterRead` after each read; fails the test for a child
// that outlasted its limit or did not start, unless the only reason is that root here cannot
// give up reading every file, which its caller is to judge.
Finished finish(testsupport::Child& child, const testsupport::Start& start,
                const std::function<void(const testsupport::Ended&)>& afterRead = {}) {
    Finished result;
    static_cast<testsupport::Ended&>(result) = child.finish(afterRead);
    if (result.notStarted && result.notStarted->step != testsupport::NotStarted::Step::privileges) {
        ADD_FAILURE() << result.notStarted->reason;
    }
    if (result.timedOut) {
        ADD_FAILURE() << "quarnel-check still running, or its output still open, after "
                      << std::chrono::duration<double>(start.limit).count() << " s";
    }
    return result;
}

} // namespace

Finished runChecker(const testsupport::Start& start) {
    testsupport::Child child(start);
    return finish(child, start);
}

Finished run(const std::vector<std::string>& arguments, const Environment& environment,
             Output output) {
    testsupport::Start start = checkerStart(arguments, environment);
    start.out = output;
    return runChecker(start);
}

Finished runOnTerminal(const std::vector<std::string>& arguments) {
    testsupport::Start start = checkerStart(arguments);
    start.out = Output::terminal;
    start.err = Output::terminal;
    return runChecker(start);
}

Finished runWithTerminalError(const std::vector<std::string>& arguments,
                              const Environment& environment, int signal) {
    testsupport::Start start = checkerStart(arguments, environment);
    start.err = Output::terminal;
    testsupport::Child child(start);
    bool signalled = false;
    std::size_t signalledAt = 0;
    Finished result = finish(child, start, [&](const testsupport::Ended& sofar) {
        if (signal != 0 && !signalled && sofar.err.find("\r[") != std::string::npos) {
            child.signal(signal);
            signalled = true;
            signalledAt = sofar.err.size();
        }
    });
    result.signalledAt = signalledAt;
    return result;
}

std::vector<std::string> against(const std::string& quarnel, const std::string& tlbinf32,
                                 const std::string& range, std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--quarnel", quarnel, "--tlbinf32", tlbinf32,
                                          "--range",   range,   "--jobs",     "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The row of a function in a table of the text report.
Row rowOf(const std::string& out, const std::string& function) {
    const std::regex counted("^" + function + " +([0-9]+) +([0-9]+)(?: +([0-9]+))?$");
    const std::regex missing("^" + function + " +missing ");
    Row row;
    std::size_t begin = 0;
    while (begin < out.size()) {
        std::size_t end = out.find('\n', begin);
        end = end == std::string::npos ? out.size() : end;
        const std::string line = out.substr(begin, end - begin);
        std::smatch match;
        if (std::regex_match(line, match, counted)) {
            row = {true, false, std::stoull(match[1]), std::stoull(match[2]),
                   match[3].matched ? std::stoull(match[3]) : 0};
        } else if (std::regex_search(line, missing)) {
            row = {true, true, 0, 0};
        }
        begin = end + 1;
    }
    return row;
}

const std::vector<std::string> functions = {"Byte0",          "Byte1",      "Byte2",  "Byte3",
                                            "DwordFromBytes", "ParseDword", "loword", "hiword",
                                            "lobyte",         "hibyte"};

std::string sha256sum(const std::string& path) {
    const std::string command = "sha256sum '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 65> digest{};
    const std::size_t got = pipe != nullptr ? std::fread(digest.data(), 1, 64, pipe) : 0;
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return std::string(digest.data(), got);
}

// This run's own folder for the files that tests write to be read back: runs side by side,
// of another build's tests too, never write into each other's (a library copied over one that
// a checker has loaded would change under it).
const std::string& runFolder() {
    static const TemporaryFolder folder;
    static const std::string path = folder.path().string();
    return path;
}

} // namespace processtest
