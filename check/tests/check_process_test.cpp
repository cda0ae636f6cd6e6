// quarnel-check as its users run it: a process, against our reference builds and against
// fixture libraries with one fault each, judged by its exit status and what it prints.
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An unset variable becomes an empty string, because building a std::string from a null pointer is
// undefined behaviour.
std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// These three are read while the globals of this program are initialised, before main, so setting
// the variables from inside a test has no effect on them. The path helpers below and the exec of
// the checker build on them.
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

// What one run of the checker left behind. The helpers fill it in while they read, so a run that
// is cut off still returns the text received up to then. After runOnTerminal both streams are in
// out and err is empty, since a terminal does not keep them apart.
struct Finished {
    // The exit code, or 128 plus the signal that ended the process. It stays -1 when no process
    // was started, and no exit status equals that.
    int status = -1;
    std::string out;
    std::string err;
    // Filled in by run() alone; the two terminal helpers leave it at 0.
    double seconds = 0.0; // until both pipes were closed and the checker had ended
};

// No run of the checker may take longer: it is killed and the test fails.
constexpr auto runLimit = std::chrono::seconds(120);

// Environment changes for the child: a value to set, or nothing to unset.
using Environment = std::map<std::string, std::optional<std::string>>;

// Runs in the forked child and replaces it with the checker. It must not return, or the child
// would go on as a second copy of the test program.
[[noreturn]] void execChecker(const std::vector<std::string>& arguments,
                              const Environment& environment) {
    // The search path of the test's own environment must not choose the library.
    unsetenv("LD_LIBRARY_PATH");
    // The changes come after the unset above, so a test can still hand the child an
    // LD_LIBRARY_PATH of its own. Variables that are not named here, TERM among them, are
    // inherited from the test.
    for (const auto& [name, value] : environment) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // The array holds pointers into checker and arguments and owns nothing, so both must outlive
    // the call of execv. The const_casts are there because execv takes char* const[], although it
    // does not write to the strings.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(checker.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    execv(checker.c_str(), argv.data());
    // Reached only if execv failed. The status is the one a shell gives for a command it cannot
    // run, and differs from the 0, 1 and 2 the tests expect. _exit skips the exit handlers and the
    // stdio buffers copied from the parent, which would otherwise run and be flushed twice.
    _exit(127);
}

// Blocks until the child has ended and reaps it. A death by signal is turned into a number as
// shells do it: SIGINT, signal 2, gives 130. Call it once for a child: a second wait would find no
// child and leave status at 0, which reads as a normal exit.
int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Where the checker's standard output goes: a pipe that is read, a full disk, or nowhere.
enum class Output { pipe, full, closed };

// stdout and stderr through pipes, as in a script, read until both are closed (as a reader
// such as `tail` waits).
Finished run(const std::vector<std::string>& arguments, const Environment& environment = {},
             Output output = Output::pipe) {
    // Taken before the fork, so the measured seconds and the time limit both include starting the
    // process.
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + runLimit;
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (pipe(out.data()) != 0 || pipe(err.data()) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 puts the write ends in place of the standard streams, and these survive execv. The
        // child drops the read ends, which belong to the parent.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        if (output == Output::full) {
            // Opening /dev/full succeeds but a write to it fails with ENOSPC, so the checker meets
            // a full disk only when it writes. This replaces the pipe set up just above, and
            // result.out stays empty.
            dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        } else if (output == Output::closed) {
            // Without descriptor 1, a write to standard output fails with EBADF.
            close(STDOUT_FILENO);
        }
        execChecker(arguments, environment);
    }
    // The parent must give up its copies of the write ends. A pipe reports its end only when no
    // writer is left, so keeping them would hold the loop below until the deadline.
    close(out[1]);
    close(err[1]);
    Finished result;
    // fds and into run in parallel: index 0 is standard output, index 1 standard error. Both pipes
    // are served from one loop, because reading one to its end first could leave the checker
    // blocked on the other once that was full.
    std::array<pollfd, 2> fds = {pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    std::array<std::string*, 2> into = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        // Worked out anew in each round, so that poll never sleeps past the deadline however often
        // output arrives. A rest below one millisecond is cut to 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "quarnel-check still running, or its output still open, after "
                          << runLimit.count() << " s";
            // SIGKILL cannot be caught, so the wait after the loop ends and the status becomes 128
            // + 9 = 137. The read ends are closed without waiting for their end, since another
            // process may still hold a write end.
            kill(pid, SIGKILL);
            for (pollfd& fd : fds) {
                if (fd.fd >= 0) {
                    close(fd.fd);
                }
            }
            break;
        }
        // An interrupted poll is simply tried again. Another error ends the reading and keeps what
        // has come so far.
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A closed pipe is marked with descriptor -1, which poll ignores. The test is for any
            // event and not for POLLIN alone: when the writer has gone, poll may report only
            // POLLHUP, and the read below then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            std::array<char, 4096> buffer{};
            const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
            if (got <= 0) {
                close(fds[i].fd);
                // Marks the stream as finished for poll and for the check above; the loop ends
                // when both streams have come to this.
                fds[i].fd = -1;
                --open;
            } else {
                into[i]->append(buffer.data(), static_cast<std::size_t>(got));
            }
        }
    }
    // The wait comes after the reading. The other way round, a checker with more output than a
    // pipe holds would block on its write while the test blocked on its end.
    result.status = exitStatus(pid);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

// stdout and stderr on a terminal, as a person at a shell sees them.
Finished runOnTerminal(const std::vector<std::string>& arguments) {
    // forkpty starts the child in a new session, with a new terminal as its standard input, output
    // and error. Whatever it prints comes back through master in one stream, and the terminal
    // turns each newline into "\r\n".
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // No changes are passed, so the checker sees the TERM with which the test program itself
        // was started.
        execChecker(arguments, {});
    }
    Finished result;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(master, buffer.data(), buffer.size());
        if (got <= 0) {
            break; // EIO once the child has closed the terminal
        }
        result.out.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(master);
    result.status = exitStatus(pid);
    return result;
}

// Standard error on a terminal and standard output into a pipe, as in `quarnel-check --json >
// file` at a shell. With `interrupt`, the checker gets SIGINT once it has drawn its bar. Ends
// within a bounded time: a checker still running after it is killed.
Finished runWithTerminalError(const std::vector<std::string>& arguments,
                              const Environment& environment, bool interrupt = false) {
    int master = -1;
    int slave = -1;
    std::array<int, 2> out{};
    // The terminal carries standard error only and the pipe standard output, so the two stay
    // separate here, unlike in runOnTerminal.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(out.data()) != 0) {
        ADD_FAILURE() << "openpty or pipe failed";
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        close(out[0]);
        close(master);
        close(slave);
        execChecker(arguments, environment);
    }
    close(out[1]);
    // The parent must not keep the slave side open: reading from master reports the end only once
    // nobody holds the slave. The same goes for the write end of the pipe closed above.
    close(slave);
    Finished result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool interrupted = false;
    std::array<pollfd, 2> fds = {pollfd{out[0], POLLIN, 0}, pollfd{master, POLLIN, 0}};
    std::array<std::string*, 2> into = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "quarnel-check still running after 60 s";
            kill(pid, SIGKILL);
            break;
        }
        // The short timeout brings the loop back to the deadline check about every tenth of a
        // second, even when the checker prints nothing.
        if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            std::array<char, 4096> buffer{};
            const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
            if (got <= 0) { // EIO from the terminal once the child has closed it
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                into[i]->append(buffer.data(), static_cast<std::size_t>(got));
            }
        }
        // The search goes over everything received so far, so a "\r[" split between two reads is
        // still found. The interrupt is sent once, and only after the bar has shown that the sweep
        // is under way. Without a bar it is not sent at all.
        if (interrupt && !interrupted && result.err.find("\r[") != std::string::npos) {
            kill(pid, SIGINT);
            interrupted = true;
        }
    }
    // After a normal end both descriptors are already -1. This closes what is left when the loop
    // was cut short by the deadline or by a poll error.
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    result.status = exitStatus(pid);
    return result;
}

// The arguments common to most runs: both libraries by path, the range, and two jobs. What a test
// adds in more comes last, and some tests give --jobs there a second time to get another number of
// workers. The byte count expected of the noisy library relies on the two jobs set here.
std::vector<std::string> against(const std::string& quarnel, const std::string& tlbinf32,
                                 const std::string& range, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--quarnel", quarnel, "--tlbinf32", tlbinf32,
                                          "--range",   range,   "--jobs",     "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// One line of a table in the text report. In the contract table the two numbers are calls and
// failures; in the comparison table the same columns hold inputs and differences.
struct Row {
    // Tells a row that is not there from a row of zeros. A test that expects zero failures would
    // otherwise pass when the function is not listed at all.
    bool found = false;
    bool missing = false;
    std::uint64_t calls = 0;
    std::uint64_t failures = 0;
};

// The row of a function in the text report.
Row rowOf(const std::string& out, const std::string& function) {
    // The whole line must match: the name, blanks, a number, blanks, a number. The blank after the
    // name keeps one function from matching another whose name begins alike. The names go into the
    // pattern unescaped, which works because they are plain letters and digits.
    const std::regex counted("^" + function + " +([0-9]+) +([0-9]+)$");
    const std::regex missing("^" + function + " +missing ");
    Row row;
    std::size_t begin = 0;
    // Walks through the text line by line and keeps the last match. In a report with a comparison
    // a function has a row in two tables, so callers that want the second one cut the text with
    // comparisonPart first.
    while (begin < out.size()) {
        std::size_t end = out.find('\n', begin);
        // A last line without a newline ends at the end of the text; begin then moves past the
        // size and the loop stops.
        end = end == std::string::npos ? out.size() : end;
        const std::string line = out.substr(begin, end - begin);
        std::smatch match;
        if (std::regex_match(line, match, counted)) {
            row = {true, false, std::stoull(match[1]), std::stoull(match[2])};
        } else if (std::regex_search(line, missing)) {
            row = {true, true, 0, 0};
        }
        begin = end + 1;
    }
    return row;
}

// The ten functions in the order of the JSON document: six of quarnel, then four of TLBINF32.
// Tests that take a row by number rely on it, so index 1 is Byte1, 2 is Byte2 and 4 is
// DwordFromBytes.
const std::vector<std::string> functions = {"Byte0",          "Byte1",      "Byte2",  "Byte3",
                                            "DwordFromBytes", "ParseDword", "loword", "hiword",
                                            "lobyte",         "hibyte"};

// Asks the system's sha256sum program, so the checker's digests are held against a separate
// implementation. The tool prints 64 hexadecimal digits and then the file name, and only the
// digits are read. The path stands in single quotes on a shell command line and so must not
// contain one.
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

TEST(Reference, EveryContractHoldsAndTheFilesAreNamedWithTheirDigests) {
    // 70000 on either side of zero makes 2 * 70000 + 1 = 140001 Longs, the count expected below.
    // That many Longs in a row are more than 65536, so each possible low word occurs at least
    // once, which the count for lobyte needs.
    const Finished result = run(against(referenceQuarnel(), referenceTlbinf32(), "-70000:70000"));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("quarnel   " + referenceQuarnel() + "\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("TLBINF32  " + referenceTlbinf32() + "\n"), std::string::npos);
    EXPECT_NE(result.out.find("sha256 " + sha256sum(referenceQuarnel())), std::string::npos);
    EXPECT_NE(result.out.find("sha256 " + sha256sum(referenceTlbinf32())), std::string::npos);
    // The newline directly after the last name makes this an exact list: a further export at its
    // end would break the match.
    EXPECT_NE(result.out.find("exports Byte0 Byte1 Byte2 Byte3 DwordFromBytes ParseDword\n"),
              std::string::npos);
    for (const char* function : {"Byte0", "Byte3", "loword", "hiword"}) {
        EXPECT_EQ(rowOf(result.out, function).calls, 140001U) << function;
    }
    // Once clean and once with garbage above the bytes.
    EXPECT_EQ(rowOf(result.out, "DwordFromBytes").calls, 2U * 140001U);
    // Every low word once: the bytes of a word are asked for only once.
    EXPECT_EQ(rowOf(result.out, "lobyte").calls, 65536U);
    for (const std::string& function : functions) {
        EXPECT_EQ(rowOf(result.out, function).failures, 0U) << function;
    }
    EXPECT_NE(result.out.find("ParseDword field rule: agrees with ours in all"), std::string::npos);
    EXPECT_NE(result.out.find("Every contract holds."), std::string::npos);
    EXPECT_EQ(result.out.find('\r'), std::string::npos) << "a progress bar in a pipe";
}

TEST(Reference, FindsTheLibrariesBesideItselfAndOnTheSearchPath) {
    // Neither library is named, and LD_LIBRARY_PATH is unset for the child, so what is left is the
    // folder of the program. The expected path is the one in REFERENCE_FOLDER, so the checker
    // under test has to lie there.
    const Finished beside = run({"--range", "0:10", "--jobs", "1"});
    ASSERT_EQ(beside.status, 0) << beside.out << beside.err;
    EXPECT_NE(beside.out.find("quarnel   " + referenceQuarnel() + "\n"), std::string::npos)
        << beside.out;

    // The search path comes before the folder of the program, as for quarnel_test.
    const Finished searched = run({"--range", "0:10", "--jobs", "1"},
                                  {{"LD_LIBRARY_PATH", fixtureFolder + "/field_wraps"}});
    // The library found here has a field rule of its own, but without --strict-field that does not
    // change the status.
    ASSERT_EQ(searched.status, 0) << searched.out << searched.err;
    EXPECT_NE(searched.out.find("quarnel   " + fixture("field_wraps", "libquarnel.so") + "\n"),
              std::string::npos)
        << searched.out;
    // A search path that yields quarnel must not stop the search for the other library: TLBINF32
    // still comes from the reference folder.
    EXPECT_NE(searched.out.find("TLBINF32  " + referenceTlbinf32() + "\n"), std::string::npos);
}

TEST(Reference, JsonIsOneDocumentWithTheSameFindings) {
    const Finished result =
        run(against(referenceQuarnel(), referenceTlbinf32(), "-300:300", {"--json"}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // parse accepts one document with nothing but white space around it, and throws otherwise. A
    // stray line on standard output would therefore fail the test here.
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_TRUE(document["holds"].get<bool>());
    EXPECT_EQ(document["libraries"][0]["path"], referenceQuarnel());
    EXPECT_EQ(document["libraries"][0]["sha256"], sha256sum(referenceQuarnel()));
    EXPECT_TRUE(document["libraries"][1]["exports"]["hibyte"].get<bool>());
    // From -300 to 300 with zero: 300 + 1 + 300.
    EXPECT_EQ(document["range"]["longs"], 601);
    // Must hold before the loop, which uses the same index for both lists. The loop also pins the
    // order of the rows, on which other tests rely when they pick a row by number.
    ASSERT_EQ(document["functions"].size(), functions.size());
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const nlohmann::json& row = document["functions"][i];
        EXPECT_EQ(row["name"], functions[i]);
        EXPECT_EQ(row["failures"], 0) << functions[i];
        EXPECT_GT(row["calls"].get<std::uint64_t>(), 0U) << functions[i];
    }
    EXPECT_EQ(document["fieldRule"]["differences"], 0);
}

TEST(Reference, DirtyResultsAndSignExtendedWordsAreNoFault) {
    // Garbage in bits 8 to 31 of a Byte result, and words with their sign in bits 16 to 31:
    // the callers look at neither.
    const Finished result =
        run(against(referenceQuarnel(), fixture("dirty", "libTLBINF32.so"), "-70000:70000"));
    // Status 0 means that the surplus bits were left out of the comparison for each function, not
    // only for lobyte.
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // Each low word comes back either clean or sign-extended, never both: still one call of
    // lobyte per word.
    EXPECT_EQ(rowOf(result.out, "lobyte").calls, 65536U);
}

// One faulty library and what the report must say about it. Either quarnel or tlbinf32 is a
// fixture with a single fault and the other is the reference build, so a failure under another
// function means that the checker blamed the wrong one.
struct Fault {
    // Becomes the last part of the test's name, so it must be unique in the list and may hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::string quarnel;
    std::string tlbinf32;
    const char* range;
    std::vector<std::string> more;
    const char* function;
    // Compared exactly, also for the faults that show up only with garbage in the arguments. That
    // works only as long as the checker produces the same garbage on each run of a range; a change
    // to its garbage changes these counts.
    std::uint64_t failures;
    const char* shown; // the first counterexample as the report shows it
};

// The fixture of the parameterised test only. Those cases run under the name OneEach/Faults, so
// the plain TEST(Faults, ...) cases further down can share the word without sharing this class.
class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, AreFoundNamedAndShownWithTheirLong) {
    const Fault& fault = GetParam();
    const Finished result = run(against(fault.quarnel, fault.tlbinf32, fault.range, fault.more));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const Row row = rowOf(result.out, fault.function);
    // Stops the test when there is no row, because the counts of an absent row are zeros and would
    // give a misleading message below.
    ASSERT_TRUE(row.found) << result.out;
    EXPECT_EQ(row.failures, fault.failures) << result.out;
    // The line break and four blanks before the text, and the line break after it, make this match
    // a complete line of the report, not a part of a longer one.
    EXPECT_NE(result.out.find(std::string("\n    ") + fault.shown + "\n"), std::string::npos)
        << result.out;
    for (const std::string& other : functions) {
        if (other != fault.function) {
            EXPECT_EQ(rowOf(result.out, other).failures, 0U) << other << "\n" << result.out;
        }
    }
    // The newline after the name shows that no second function is listed in the verdict.
    EXPECT_NE(result.out.find(std::string("Contracts fail: ") + fault.function + "\n"),
              std::string::npos)
        << result.out;
}

// The expected values follow from the Longs. 564512345 is 0x21A5C659, so its third byte is A5, or
// 165. In the reads_bit8 case the second argument 0x910A2D00 has bit 8 set; moved up by eight
// places it lands on bit 16, and 1 + 65536 is 65537. For high_word_magnitude the range reaches two
// negative high words, -1 and -2, hence two failures; -70000 is 0xFFFEEE90, with the high word
// 0xFFFE and the low byte FE.
INSTANTIATE_TEST_SUITE_P(
    OneEach, Faults,
    testing::Values(
        Fault{"byte2_once",
              fixture("byte2_once", "libquarnel.so"),
              referenceTlbinf32(),
              "564512000:564513000",
              {},
              "Byte2",
              1,
              "Long 564512345 (0x21A5C659): Byte2(564512345) gave 166 (A6), expected 165 (A5)"},
        Fault{"reads_bit8",
              fixture("reads_bit8", "libquarnel.so"),
              referenceTlbinf32(),
              "0:2000",
              {},
              "DwordFromBytes",
              1032,
              "Long 1 (0x00000001): DwordFromBytes(0x89025C01, 0x910A2D00, 0x271EFF00, "
              "0xC4AFDD00) gave 65537 (0x00010001), expected 1 (0x00000001): bits 8 to 31 of a "
              "Byte argument changed the result"},
        Fault{"lobyte_sign",
              referenceQuarnel(),
              fixture("lobyte_sign", "libTLBINF32.so"),
              "0:1000",
              {},
              "lobyte",
              512,
              "Long 64 (0x00000040): lobyte(64 (0x00000040)) gave 192 (C0), expected 64 (40)"},
        Fault{"byte1_crash",
              fixture("byte1_crash", "libquarnel.so"),
              referenceTlbinf32(),
              "74000:75000",
              {},
              "Byte1",
              1,
              "Long 74565 (0x00012345): Byte1(74565) crashed with signal 11 (Segmentation "
              "fault)"},
        Fault{"parsedword_reads_bit8",
              fixture("parsedword_reads_bit8", "libquarnel.so"),
              referenceTlbinf32(),
              "0:10",
              {},
              "ParseDword",
              877345,
              "Long 1 (0x00000001): ParseDword(1, 0xECDF2500, 0x81A25A01) gave 0 (0x00000000), "
              "expected 1 (0x00000001): bits 8 to 31 of a Byte argument changed the result"},
        // The low words give every word below 0x10000 first; only hiword gives the negative
        // ones, on which this lobyte is wrong.
        Fault{"high_word_magnitude",
              referenceQuarnel(),
              fixture("high_word_magnitude", "libTLBINF32.so"),
              "-70000:70000",
              {},
              "lobyte",
              2,
              "Long -70000 (0xFFFEEE90): lobyte(-2 (0xFFFFFFFE)) gave 2 (02), expected 254 (FE)"},
        Fault{"byte3_hang",
              fixture("byte3_hang", "libquarnel.so"),
              referenceTlbinf32(),
              "999000:1001000",
              {"--time-limit", "1"},
              "Byte3",
              1,
              "Long 1000000 (0x000F4240): Byte3(1000000) gave no result within 1.00 s"}),
    [](const testing::TestParamInfo<Fault>& param) { return param.param.name; });

// The same library fails in the range around 564512345. Passing here shows that a verdict speaks
// only for the Longs that were swept.
TEST(Faults, AFaultOfOneLongIsOutsideEveryOtherRange) {
    const Finished result =
        run(against(fixture("byte2_once", "libquarnel.so"), referenceTlbinf32(), "0:5000"));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST(Faults, ACrashIsReportedAndEveryOtherCallStillMade) {
    const Finished result = run(against(fixture("byte1_crash", "libquarnel.so"),
                                        referenceTlbinf32(), "74000:75000", {"--json"}));
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_FALSE(document["holds"].get<bool>());
    for (const nlohmann::json& row : document["functions"]) {
        const std::string name = row["name"];
        // Functions called once for each Long: 74000 to 75000 are 1001 of them. The crash at 74565
        // ended a process in the middle of a Long, and a count below 1001 would mean that calls
        // after it were lost.
        if (name == "Byte0" || name == "Byte1" || name == "Byte2" || name == "loword") {
            // The crashed call counts as made; the calls after it in the same Long are made too.
            EXPECT_EQ(row["calls"], 1001) << name;
        }
    }
    // Byte1 is second in the order of the functions. 74565 is 0x00012345, and 11 is the number of
    // SIGSEGV on Linux.
    const nlohmann::json& byte1 = document["functions"][1];
    ASSERT_EQ(byte1["counterexamples"].size(), 1U);
    EXPECT_EQ(byte1["counterexamples"][0]["long"], 74565);
    EXPECT_EQ(byte1["counterexamples"][0]["outcome"], "crashed");
    EXPECT_EQ(byte1["counterexamples"][0]["signal"], 11);
}

TEST(Faults, ACrashThatDoesNotComeBackIsStillReportedWithItsLong) {
    // One job, so that a single worker meets the crash. To say which call crashed, the calls of
    // the Long are made again, and in this fixture all of them then return.
    const Finished result = run(against(fixture("byte1_flaky", "libquarnel.so"),
                                        referenceTlbinf32(), "74000:75000", {"--jobs", "1"}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // Which call crashed is not known, so the Long is reported under its first function.
    EXPECT_EQ(rowOf(result.out, "Byte0").failures, 1U) << result.out;
    EXPECT_NE(result.out.find("\n    Long 74565 (0x00012345): a call crashed with signal 11 "
                              "(Segmentation fault), and none did when the calls of this Long "
                              "were made again\n"),
              std::string::npos)
        << result.out;
    // The repeated calls of that Long are not added on top: Byte1 stands at 1001 calls for 1001
    // Longs, with nothing held against it.
    EXPECT_EQ(rowOf(result.out, "Byte1").calls, 1001U);
    EXPECT_EQ(rowOf(result.out, "Byte1").failures, 0U);
}

TEST(Faults, BitEightOfAByteArgumentIsCaughtWithGarbageOnly) {
    const Finished result = run(
        against(fixture("reads_bit8", "libquarnel.so"), referenceTlbinf32(), "0:2000", {"--json"}));
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    const nlohmann::json& row = document["functions"][4];
    ASSERT_EQ(row["name"], "DwordFromBytes");
    // About half of the garbage calls have bit 8 of the second argument set; no clean call
    // fails.
    EXPECT_GT(row["failures"].get<int>(), 700);
    EXPECT_LT(row["failures"].get<int>(), 1300);
    for (const nlohmann::json& example : row["counterexamples"]) {
        EXPECT_EQ(example["outcome"], "garbage counted");
        const std::int32_t value = example["long"];
        // Bit 8 of the second argument ends up as bit 16 of the result. The Longs from 0 to 2000
        // have bit 16 clear, so the exclusive or sets it: 1 becomes 65537.
        EXPECT_EQ(example["got"], value ^ 0x10000) << example["text"];
        EXPECT_NE(example["text"].get<std::string>().find("bits 8 to 31 of a Byte argument"),
                  std::string::npos);
    }
}

TEST(Faults, AMissingExportIsNamedAndTheRestIsChecked) {
    const Finished result =
        run(against(fixture("without_byte2", "libquarnel.so"), referenceTlbinf32(), "0:1000"));
    // A missing export counts as a failed contract, status 1. The library could be loaded and the
    // remaining functions were checked, so it is not the status 2 of a run that could not take
    // place.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("exports Byte0 Byte1 Byte3 DwordFromBytes ParseDword\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("missing Byte2\n"), std::string::npos);
    EXPECT_TRUE(rowOf(result.out, "Byte2").missing);
    EXPECT_EQ(rowOf(result.out, "Byte3").calls, 1001U);
    EXPECT_NE(result.out.find("Contracts fail: Byte2\n"), std::string::npos);
}

// With start 1 and length 32 the field covers bits 1 to 32, one more than a Long has. This library
// takes bit 0 for bit 32, so for the Long 1 the topmost bit of the result is set: 0x80000000, or
// -2147483648, where our rule gives 0.
TEST(Faults, AFieldRuleOfItsOwnIsReportedAndFailsOnlyWhenStrict) {
    const auto arguments =
        against(fixture("field_wraps", "libquarnel.so"), referenceTlbinf32(), "0:100");
    const Finished lenient = run(arguments);
    EXPECT_EQ(lenient.status, 0) << lenient.out << lenient.err;
    EXPECT_NE(lenient.out.find("ParseDword field rule: differs from ours in"), std::string::npos)
        << lenient.out;
    // The first difference in sweep order: the Long 0 differs nowhere, 1 first at start 1 and
    // length 32, where the field wraps round to bit 0.
    EXPECT_TRUE(std::regex_search(lenient.out,
                                  std::regex("\n    1 \\(0x00000001\\) +1 +32  0 \\(0x00000000\\) +"
                                             "-2147483648 \\(0x80000000\\)\n")))
        << lenient.out;

    // A copy with one more argument, so that the flag alone accounts for the different status.
    auto strictArguments = arguments;
    strictArguments.push_back("--strict-field");
    const Finished strict = run(strictArguments);
    EXPECT_EQ(strict.status, 1) << strict.out << strict.err;
}

// Status 2 stands for a run that could not do its work, as opposed to 1 for findings about a
// library. The expected text stops after the colon, where the loader's own words begin.
TEST(Errors, ALibraryThatCannotBeLoadedEndsWithStatusTwo) {
    const Finished result = run({"--quarnel", "/nonexistent/libquarnel.so", "--range", "0:1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("cannot load quarnel from /nonexistent/libquarnel.so: "),
              std::string::npos)
        << result.err;
}

TEST(Errors, TheJsonDocumentSaysWhichLibraryCouldNotBeLoaded) {
    const Finished result = run({"--tlbinf32", "/nonexistent/libTLBINF32.so", "--json"});
    EXPECT_EQ(result.status, 2);
    // With --json the document is written even when a load fails. Entry 0 is quarnel, found by the
    // default search, and it still counts as loaded although entry 1 failed.
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_FALSE(document["holds"].get<bool>());
    EXPECT_FALSE(document["libraries"][1]["loaded"].get<bool>());
    EXPECT_TRUE(document["libraries"][0]["loaded"].get<bool>());
}

// The message is the middle part only. The test puts the program's name before it and the hint
// about --help after it.
struct WrongLine {
    std::vector<std::string> arguments;
    std::string message;
};

TEST(Errors, AWrongCommandLineEndsWithStatusTwoAndOneLineThatPointsToTheHelp) {
    // Some less obvious cases: "-j" at the end has no value and gets the message of the long
    // option. After "--" nothing is an option any more, so "--json" there is a surplus argument.
    // 1e-300 is a positive number, but below the least limit of 0.1.
    const std::vector<WrongLine> lines = {
        {{"--jobs", "0"}, "--jobs needs a whole number from 1 to 1024"},
        {{"-j"}, "--jobs needs a whole number from 1 to 1024"},
        {{"--range", "5:1"}, "--range 5:1 is empty: A must not exceed B"},
        {{"--range=5"}, "--range needs two Longs A:B, for example --range -5:300"},
        {{"--bogus"}, "unknown argument: --bogus"},
        {{"--", "--json"}, "unknown argument: --json"},
        {{"--json=yes"}, "--json takes no value"},
        {{"--time-limit", "0.05"}, "--time-limit needs a number of seconds from 0.1 to 3600"},
        {{"--time-limit", "1e-300"}, "--time-limit needs a number of seconds from 0.1 to 3600"},
    };
    for (const WrongLine& line : lines) {
        // The cases share one body, so a failure message names the first argument of the line that
        // caused it.
        SCOPED_TRACE(line.arguments.front());
        const Finished result = run(line.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The complete text is compared, so one mistake must yield one message and the hint, and
        // nothing else. Standard output stays empty, which matters to a script that reads a report
        // from there.
        EXPECT_EQ(result.err, "quarnel-check: " + line.message + "\nTry 'quarnel-check --help'.\n");
    }
}

TEST(Errors, HelpAndVersionGoToStandardOutput) {
    const Finished version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is also expected in the JSON document by a test below; the two have to change
    // together.
    EXPECT_EQ(version.out, "quarnel-check 1.00\n");
    EXPECT_EQ(version.err, "");

    const Finished help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Searches for the options by themselves and leaves the layout and the descriptions of the
    // help text open.
    for (const char* option :
         {"--quarnel PATH", "--tlbinf32 PATH", "--json", "-j,--jobs N", "--range A:B",
          "--strict-field", "--time-limit SECONDS", "--no-progress", "--version", "--help"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
    }
}

TEST(Errors, OptionsTakeTheirValueAfterAnEqualsSignAndEndAtTwoDashes) {
    // Covers three spellings in one run: a value after an equals sign, here one that begins with a
    // minus, a value joined to the short option, and a closing "--" with nothing behind it.
    const Finished result = run({"--quarnel=" + referenceQuarnel(), "--range=-3:3", "-j1", "--"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // From -3 to 3 are 7 Longs. The "-j1" must have been understood as well, since the line says
    // "1 job".
    EXPECT_NE(result.out.find("Longs     -3 to 3 (7), 1 job, "), std::string::npos) << result.out;
}

TEST(Errors, ATimeLimitBelowATenthOfASecondIsRefusedSayingTheLeast) {
    const Finished result = run({"--time-limit", "0.05", "--range", "0:1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--time-limit needs a number of seconds from 0.1 "),
              std::string::npos)
        << result.err;
}

TEST(Output, AProgressBarOnlyOnATerminal) {
    // Forty million Longs, so that the sweep lasts long enough for a bar to be drawn. With a range
    // of a few Longs the checker might end before the first one.
    const auto arguments = against(referenceQuarnel(), referenceTlbinf32(), "0:40000000");
    const Finished terminal = runOnTerminal(arguments);
    EXPECT_EQ(terminal.status, 0) << terminal.out;
    // "\r[" is how the bar begins: back to the start of the line, then its opening bracket. The
    // terminal's own "\r\n" cannot match it, because a line feed follows the carriage return
    // there.
    EXPECT_NE(terminal.out.find("\r["), std::string::npos) << terminal.out;
    // The bar is wiped before the report, which starts on a clean line.
    EXPECT_NE(terminal.out.find("\r\033[Kquarnel   "), std::string::npos) << terminal.out;

    // The same arguments with both streams as pipes, so the only difference is what the output is
    // connected to.
    const Finished piped = run(arguments);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out.find('\r'), std::string::npos);
    EXPECT_EQ(piped.out.find('\033'), std::string::npos);
    EXPECT_EQ(piped.err, "");
}

TEST(Output, TheBarGoesToStandardErrorWhateverStandardOutputIs) {
    const auto arguments =
        against(referenceQuarnel(), referenceTlbinf32(), "0:40000000", {"--json"});
    // TERM is set explicitly so that the result does not depend on the terminal, if there is one,
    // from which the tests were started.
    const Finished result = runWithTerminalError(arguments, {{"TERM", "xterm"}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("\r["), std::string::npos) << result.err;
    // The time left, once the pace is known; and the bar wiped at the end.
    EXPECT_TRUE(std::regex_search(result.err, std::regex("%  [0-9]+ s, about [0-9]+ s left")))
        << result.err;
    // A carriage return and the sequence that erases to the end of the line must be the last thing
    // written; otherwise a rest of the bar would stay beside the shell's next prompt.
    EXPECT_TRUE(result.err.ends_with("\r\033[K")) << result.err;
    // The JSON document has nothing of it.
    EXPECT_EQ(result.out.find_first_of("\r\033"), std::string::npos);
    EXPECT_TRUE(nlohmann::json::parse(result.out)["holds"].get<bool>());
}

TEST(Output, NoBarWhenTheTerminalCannotDrawOneOrNoneIsWanted) {
    const auto arguments = against(referenceQuarnel(), referenceTlbinf32(), "0:4000000");
    // The name "dumb" stands by convention for a terminal without cursor control, where a bar
    // drawn again and again would fill the screen.
    const Finished dumb = runWithTerminalError(arguments, {{"TERM", "dumb"}});
    EXPECT_EQ(dumb.status, 0) << dumb.out << dumb.err;
    EXPECT_EQ(dumb.err, "");

    // Here TERM would allow a bar, so the empty standard error is due to the option alone.
    auto quiet = arguments;
    quiet.push_back("--no-progress");
    const Finished unwanted = runWithTerminalError(quiet, {{"TERM", "xterm"}});
    EXPECT_EQ(unwanted.status, 0) << unwanted.out << unwanted.err;
    EXPECT_EQ(unwanted.err, "");
}

TEST(Output, AnInterruptedSweepEndsTheBarsLine) {
    // The whole range of a 32-bit Long, 4294967296 values, so that the sweep cannot be over before
    // the bar appears and the interrupt arrives.
    const Finished result = runWithTerminalError(
        against(referenceQuarnel(), referenceTlbinf32(), "-2147483648:2147483647"),
        {{"TERM", "xterm"}}, true);
    // The checker must be seen to end by the signal or with the status a shell would give for it;
    // exitStatus makes 130 of both.
    EXPECT_EQ(result.status, 128 + SIGINT) << result.out << result.err;
    // The helper interrupts only after it has seen the bar, so without it the remaining checks
    // would say nothing about an interrupted sweep.
    ASSERT_NE(result.err.find("\r["), std::string::npos) << result.err;
    // The terminal turns the newline into "\r\n".
    EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
    // No partial report: a reader of standard output must not take an unfinished sweep for a
    // result.
    EXPECT_EQ(result.out, "");
}

// A folder of its own under the system's temporary folder, removed with what it holds.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp writes the name it chose over the six X, so the string must be modifiable. On
        // failure path_ stays empty, which the users of this class check for.
        std::string pattern = "/tmp/quarnel-check-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    // The object owns the folder. A copy would delete it a second time, or while the other object
    // still used it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        if (!path_.empty()) {
            std::filesystem::remove_all(path_);
        }
    }
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

TEST(Output, TheJsonDocumentIsValidUtf8WhateverBytesAPathHolds) {
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // Bytes that are no UTF-8, and a newline and an escape sequence, in the folders' names.
    const std::string invalid = folder.path() + "/q\xFF\xFE";
    // A newline and an escape character are valid in Linux file names and can be written as
    // escapes in JSON, so this path has to come back unchanged. The bytes 0xFF and 0xFE of the
    // other folder occur nowhere in UTF-8, and each of them becomes one U+FFFD.
    const std::string controls = folder.path() + "/t\n\x1B[31m";
    ASSERT_TRUE(std::filesystem::create_directory(invalid));
    ASSERT_TRUE(std::filesystem::create_directory(controls));
    std::filesystem::copy_file(referenceQuarnel(), invalid + "/libquarnel.so");
    std::filesystem::copy_file(referenceTlbinf32(), controls + "/libTLBINF32.so");
    const std::string replaced = folder.path() + "/q\uFFFD\uFFFD";

    const Finished result =
        run(against(invalid + "/libquarnel.so", controls + "/libTLBINF32.so", "0:10", {"--json"}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // A strict reader: nlohmann-json refuses a document that is not valid UTF-8.
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["libraries"][0]["path"], replaced + "/libquarnel.so");
    EXPECT_EQ(document["libraries"][0]["fileName"], replaced + "/libquarnel.so");
    // What JSON can say exactly, it says: this path comes back as it is.
    EXPECT_EQ(document["libraries"][1]["path"], controls + "/libTLBINF32.so");
    // The document itself holds no byte that a terminal would act on.
    for (const char c : result.out) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    }

    // A file that does not exist in the folder with the invalid name. The path then also appears
    // inside the error text, which needs the same replacement for the document to stay valid.
    const Finished unloadable =
        run({"--quarnel", invalid + "/libnone.so", "--range", "0:1", "--json"});
    EXPECT_EQ(unloadable.status, 2);
    const nlohmann::json refused = nlohmann::json::parse(unloadable.out);
    EXPECT_EQ(refused["libraries"][0]["fileName"], replaced + "/libnone.so");
    EXPECT_NE(refused["error"].get<std::string>().find(replaced), std::string::npos);
    EXPECT_FALSE(refused["holds"].get<bool>());
}

TEST(Output, TheJsonDocumentNamesTheToolItsVersionAndItsFormat) {
    const Finished result =
        run(against(referenceQuarnel(), referenceTlbinf32(), "0:10", {"--json"}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["tool"], "quarnel-check");
    EXPECT_EQ(document["version"], "1.00");
    EXPECT_EQ(document["format"], 1);
    // The tool comes first, so that a reader knows what it has before reading on.
    EXPECT_TRUE(result.out.starts_with("{\n  \"tool\": \"quarnel-check\",")) << result.out;
}

// The comparison's table in the text report: from its heading to the verdicts.
std::string comparisonPart(const std::string& out) {
    // The heading is searched without its last letter, so that both "build" and "builds" match.
    // Without a comparison the result is empty, and rowOf then finds no row in it instead of
    // reading the contract table by mistake.
    const std::size_t begin = out.find("Held against the earlier build");
    return begin == std::string::npos ? std::string() : out.substr(begin);
}

// This run's own folder for the files that tests write to be read back: runs side by side,
// of another build's tests too, never write into each other's (a library copied over one that
// a checker has loaded would change under it).
const std::string& runFolder() {
    // Made at the first call and removed when the program exits normally, so files written by one
    // test remain for the rest of the run.
    static const TemporaryFolder folder;
    if (folder.path().empty()) {
        std::fputs("check_process_test: cannot make a temporary folder\n", stderr);
        // Going on with an empty path would make the callers write directly under the root folder.
        // abort ends the whole program, not just the current test.
        std::abort();
    }
    return folder.path();
}

// A copy of a library in a folder of its own under the same file name, as an earlier release
// is kept.
std::string copied(const std::string& library, const std::string& folder) {
    const std::string into = runFolder() + "/" + folder;
    // mkdir -p accepts a folder that exists already, so both libraries can be copied into the same
    // one. The paths stand in single quotes for the shell and must not contain one.
    const std::string command = "mkdir -p '" + into + "' && cp '" + library + "' '" + into + "/'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // The part after the last slash is the file name. It is the same as that of the original, so
    // the two builds differ in their folder only.
    return into + "/" + library.substr(library.rfind('/') + 1);
}

TEST(Against, TheReferenceAnswersAsItsOwnCopyEverywhere) {
    const Finished result =
        run(against(referenceQuarnel(), referenceTlbinf32(), "-70000:70000",
                    {"--against", copied(referenceQuarnel(), "copy"), "--against-tlbinf32",
                     copied(referenceTlbinf32(), "copy")}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // Needed because both tables list the same functions: the contract table must not answer for
    // the comparison.
    const std::string part = comparisonPart(result.out);
    EXPECT_NE(part.find("Held against the earlier builds:\n"), std::string::npos) << result.out;
    for (const char* function : {"Byte0", "Byte3", "loword", "hiword"}) {
        EXPECT_EQ(rowOf(part, function).calls, 140001U) << function;
    }
    EXPECT_EQ(rowOf(part, "DwordFromBytes").calls, 2U * 140001U);
    // Every word, with bits 16 to 31 clear and set; every start and length, clean and with
    // garbage, on the Longs of the contract check.
    EXPECT_EQ(rowOf(part, "lobyte").calls, 131072U);
    // That is 239 Longs with 256 starts, 256 lengths and 2 passes each, clean and with garbage:
    // 239 * 131072. Changing the sample of Longs changes this number.
    EXPECT_EQ(rowOf(part, "ParseDword").calls, 31326208U);
    for (const std::string& function : functions) {
        EXPECT_EQ(rowOf(part, function).failures, 0U) << function;
    }
    EXPECT_NE(result.out.find("  earlier " + runFolder() + "/copy/libquarnel.so\n"),
              std::string::npos)
        << result.out;
    // Both verdicts, one directly after the other. They are separate findings: the first holds the
    // new build against the contracts, the second against the earlier build.
    EXPECT_NE(result.out.find("Every contract holds.\nThe two builds answer alike.\n"),
              std::string::npos)
        << result.out;
}

// A pair of builds that differ in one function. The faulty one is either the new or the earlier
// build, and the expectations differ accordingly.
struct Change {
    const char* name;
    std::string quarnel;
    std::vector<std::string> more;
    const char* range;
    const char* function;
    // Inputs on which both builds were asked, which rowOf returns as calls; differ below is
    // returned as failures.
    std::uint64_t inputs;
    std::uint64_t differ;
    const char* shown; // the first difference as the report shows it
    // False where the new build has the fault. A fault in the earlier build is a difference but
    // breaks no contract of the build under check.
    bool contractsHold;
};

// As with Faults, the fixture of the parameterised cases only; the plain TEST(Against, ...) cases
// run as a suite of their own.
class Against : public testing::TestWithParam<Change> {};

TEST_P(Against, ADifferenceIsCountedAndShownWithBothAnswers) {
    const Change& change = GetParam();
    const Finished result =
        run(against(change.quarnel, referenceTlbinf32(), change.range, change.more));
    // A difference alone is enough for status 1, also in the cases where every contract of the new
    // build holds.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const std::string part = comparisonPart(result.out);
    const Row row = rowOf(part, change.function);
    ASSERT_TRUE(row.found) << result.out;
    EXPECT_EQ(row.calls, change.inputs) << part;
    EXPECT_EQ(row.failures, change.differ) << part;
    EXPECT_NE(part.find(std::string("\n    ") + change.shown + "\n"), std::string::npos) << part;
    for (const std::string& other : functions) {
        if (other != change.function) {
            EXPECT_EQ(rowOf(part, other).failures, 0U) << other << "\n" << part;
        }
    }
    EXPECT_NE(part.find(std::string("The builds differ: ") + change.function + "\n"),
              std::string::npos)
        << part;
    // Compares two truth values: the line must be there when contractsHold is true and must be
    // absent when it is false.
    EXPECT_EQ(result.out.find("Every contract holds.\n") != std::string::npos, change.contractsHold)
        << result.out;
}

// Several cases come in pairs with the builds exchanged, which shows that "new" and "old" are not
// mixed up. 74565 is 0x00012345, so Byte1 is 23, or 35 in decimal. 1000000 is 0x000F4240, so Byte3
// is 0. The input counts include both ends of the range: 999000 to 1001000 are 2001 Longs. A crash
// or a hang on one side is compared like an answer and counts as one difference.
INSTANTIATE_TEST_SUITE_P(
    OneEach, Against,
    testing::Values(
        Change{"byte2_new",
               fixture("byte2_once", "libquarnel.so"),
               {"--against", referenceQuarnel()},
               "564512000:564513000",
               "Byte2",
               1001,
               1,
               "Byte2(564512345): new 166 (A6), old 165 (A5)",
               false},
        Change{"byte2_earlier",
               referenceQuarnel(),
               {"--against", fixture("byte2_once", "libquarnel.so")},
               "564512000:564513000",
               "Byte2",
               1001,
               1,
               "Byte2(564512345): new 165 (A5), old 166 (A6)",
               true},
        // Both of its own rules agree with ours on the Long 0; the Long 1 first differs at
        // start 1 and length 32, clean and then with garbage above both Bytes.
        Change{"field_rule",
               referenceQuarnel(),
               {"--against", fixture("field_wraps", "libquarnel.so")},
               "0:100",
               "ParseDword",
               31326208,
               30067740,
               "ParseDword(1, 1, 32): new 0 (0x00000000), old -2147483648 (0x80000000)",
               true},
        Change{"crash_new",
               fixture("byte1_crash", "libquarnel.so"),
               {"--against", referenceQuarnel()},
               "74000:75000",
               "Byte1",
               1001,
               1,
               "Byte1(74565): new crashed with signal 11 (Segmentation fault), old 35 (23)",
               false},
        Change{"crash_earlier",
               referenceQuarnel(),
               {"--against", fixture("byte1_crash", "libquarnel.so")},
               "74000:75000",
               "Byte1",
               1001,
               1,
               "Byte1(74565): new 35 (23), old crashed with signal 11 (Segmentation fault)",
               true},
        Change{"hang_earlier",
               referenceQuarnel(),
               {"--against", fixture("byte3_hang", "libquarnel.so"), "--time-limit", "1"},
               "999000:1001000",
               "Byte3",
               2001,
               1,
               "Byte3(1000000): new 0 (00), old gave no result within 1.00 s",
               true}),
    [](const testing::TestParamInfo<Change>& param) { return param.param.name; });

TEST(Against, TheJsonDocumentHoldsTheComparison) {
    const Finished result =
        run(against(fixture("byte1_crash", "libquarnel.so"), referenceTlbinf32(), "74000:75000",
                    {"--against", referenceQuarnel(), "--json"}));
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    const nlohmann::json& comparison = document["comparison"];
    EXPECT_FALSE(comparison["alike"].get<bool>());
    EXPECT_EQ(comparison["earlier"][0]["path"], referenceQuarnel());
    EXPECT_EQ(comparison["earlier"][0]["sha256"], sha256sum(referenceQuarnel()));
    // quarnel's functions only: TLBINF32 has no earlier build here.
    ASSERT_EQ(comparison["functions"].size(), 6U) << comparison.dump(2);
    // Here, too, Byte1 is the second entry. The list has the same order as the contract's
    // functions.
    const nlohmann::json& byte1 = comparison["functions"][1];
    EXPECT_EQ(byte1["name"], "Byte1");
    EXPECT_EQ(byte1["inputs"], 1001);
    EXPECT_EQ(byte1["differences"], 1);
    ASSERT_EQ(byte1["first"].size(), 1U);
    const nlohmann::json& difference = byte1["first"][0];
    EXPECT_EQ(difference["long"], 74565);
    EXPECT_EQ(difference["new"]["reply"], "crashed");
    // For a crash the status is the signal number, 11 for a segmentation fault. An answer has a
    // value instead: 0x23 is the 35 shown in the text.
    EXPECT_EQ(difference["new"]["status"], 11);
    EXPECT_EQ(difference["old"]["reply"], "answered");
    EXPECT_EQ(difference["old"]["value"], 0x23);
    EXPECT_EQ(difference["text"],
              "Byte1(74565): new crashed with signal 11 (Segmentation fault), old 35 (23)");

    // The other way round: only TLBINF32 has an earlier build, so its four functions are the ones
    // compared.
    const Finished alike =
        run(against(referenceQuarnel(), referenceTlbinf32(), "0:1000",
                    {"--against-tlbinf32", copied(referenceTlbinf32(), "json"), "--json"}));
    ASSERT_EQ(alike.status, 0) << alike.out << alike.err;
    const nlohmann::json same = nlohmann::json::parse(alike.out);
    EXPECT_TRUE(same["comparison"]["alike"].get<bool>());
    EXPECT_TRUE(same["holds"].get<bool>());
    EXPECT_EQ(same["comparison"]["functions"].size(), 4U);
}

TEST(Against, AFunctionMissingInOneBuildIsADifference) {
    struct Case {
        const char* name;
        std::string quarnel;
        std::string earlier;
        const char* shown;
        int status;
    };
    const std::vector<Case> cases = {
        {"earlier", referenceQuarnel(), fixture("without_byte2", "libquarnel.so"),
         "\nByte2                missing  in the earlier build, not compared\n", 1},
        {"new", fixture("without_byte2", "libquarnel.so"), referenceQuarnel(),
         "\nByte2                missing  in the new build, not compared\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished result =
            run(against(c.quarnel, referenceTlbinf32(), "0:1000", {"--against", c.earlier}));
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        const std::string part = comparisonPart(result.out);
        // The text begins with a line break, so that the function's name has to stand at the start
        // of a line. The row says in which of the two builds the function is missing.
        EXPECT_NE(part.find(c.shown), std::string::npos) << part;
        // The rest is compared as usual.
        EXPECT_EQ(rowOf(part, "Byte3").calls, 1001U) << part;
        EXPECT_NE(part.find("The builds differ: Byte2\n"), std::string::npos) << part;
    }
}

// If the second library were answered by the one loaded first, both columns would come from one
// file and no difference would be seen. Each case therefore checks the path, the digest and the
// answers together.
TEST(Against, EveryAnswerComesFromTheFileItIsCreditedTo) {
    // Both builds are named libquarnel.so with the soname libquarnel.so; the system's search
    // finds one of them, beside the program or on the search path, and the other is given.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Environment environment;
        std::string current;
        std::string earlier;
        const char* shown;
    };
    const std::string faulty = fixture("byte2_once", "libquarnel.so");
    // Just the one Long on which the faulty build is wrong. Its answer identifies the file: 166
    // comes from the fixture, 165 from the reference.
    const std::vector<std::string> range = {"--range", "564512345:564512345", "--jobs", "1"};
    // Puts the common range and job arguments behind those of a case. The list is taken by value,
    // so each case gets its own.
    auto with = [&range](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), range.begin(), range.end());
        return arguments;
    };
    const std::vector<Case> cases = {
        {"the new one found beside the program",
         with({"--against", faulty}),
         {},
         referenceQuarnel(),
         faulty,
         "Byte2(564512345): new 165 (A5), old 166 (A6)"},
        {"the new one found on the search path",
         with({"--against", referenceQuarnel()}),
         {{"LD_LIBRARY_PATH", fixtureFolder + "/byte2_once"}},
         faulty,
         referenceQuarnel(),
         "Byte2(564512345): new 166 (A6), old 165 (A5)"},
        {"the earlier one is what the search would find",
         with({"--quarnel", faulty, "--against", referenceQuarnel()}),
         {},
         faulty,
         referenceQuarnel(),
         "Byte2(564512345): new 166 (A6), old 165 (A5)"},
        {"the earlier one is on the search path",
         with({"--quarnel", referenceQuarnel(), "--against", faulty}),
         {{"LD_LIBRARY_PATH", fixtureFolder + "/byte2_once"}},
         referenceQuarnel(),
         faulty,
         "Byte2(564512345): new 165 (A5), old 166 (A6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished result = run(c.arguments, c.environment);
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        // The digest must be on the line directly below the path, so that it belongs to this file
        // and not to the other one, which is printed in the same form.
        EXPECT_NE(result.out.find("quarnel   " + c.current + "\n          sha256 " +
                                  sha256sum(c.current)),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("  earlier " + c.earlier + "\n          sha256 " +
                                  sha256sum(c.earlier)),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(std::string("\n    ") + c.shown + "\n"), std::string::npos)
            << result.out;
    }
}

TEST(Against, AnEarlierBuildThatCannotBeLoadedEndsWithStatusTwo) {
    const Finished result = run({"--against", "/nonexistent/libquarnel.so", "--range", "0:1"});
    EXPECT_EQ(result.status, 2);
    // The words "the earlier" set this message apart from the one for the library under check, as
    // both may have the same file name.
    EXPECT_NE(result.err.find("cannot load the earlier quarnel from /nonexistent/libquarnel.so: "),
              std::string::npos)
        << result.err;
}

TEST(Against, MoreParseDwordLongsOnRequest) {
    const std::string earlier = fixture("field_wraps", "libquarnel.so");
    const Finished some = run(against(referenceQuarnel(), referenceTlbinf32(), "0:100",
                                      {"--against", earlier, "--parse-longs", "3"}));
    EXPECT_EQ(some.status, 1) << some.out << some.err;
    EXPECT_NE(some.out.find("; ParseDword also on 3 more Longs:\n"), std::string::npos) << some.out;
    // The three further Longs get the full treatment of the 239 sampled ones: 256 starts * 256
    // lengths * 2 passes = 131072 calls each.
    EXPECT_EQ(rowOf(comparisonPart(some.out), "ParseDword").calls, (239U + 3U) * 131072U);

    // Every Long of the range with the fields a Long can hold, but for the Longs that get every
    // start and length anyway: 0, 1, 2, 4, 8, 16, 32 and 64.
    const Finished all = run(against(referenceQuarnel(), referenceTlbinf32(), "0:100",
                                     {"--against", earlier, "--parse-longs", "all"}));
    EXPECT_EQ(all.status, 1) << all.out << all.err;
    EXPECT_NE(all.out.find("; ParseDword also on every Long with every start and length from 0 "
                           "to 33:\n"),
              std::string::npos)
        << all.out;
    // The range has 101 Longs, and 8 of them are in the sample already, which leaves 93. Starts
    // and lengths from 0 to 33 make 34 * 34 = 1156 pairs, asked once each. So 93 * 1156 = 107508
    // inputs come on top of the sample.
    EXPECT_EQ(rowOf(comparisonPart(all.out), "ParseDword").calls, 239U * 131072U + 93U * 1156U);
    // Said before it starts, and shown by the bar until the pace so far says more.
    EXPECT_TRUE(std::regex_search(
        all.err, std::regex("^quarnel-check: --parse-longs all compares ParseDword on every Long "
                            "of the range with every start and length from 0 to 33: about "
                            "[0-9]+ s at the pace of a first try\n")))
        << all.err;
    // A thousand times as many Longs as above, so that there is time for the bar to show its
    // estimate.
    const Finished watched =
        runOnTerminal(against(referenceQuarnel(), referenceTlbinf32(), "0:99999",
                              {"--against", earlier, "--parse-longs", "all"}));
    EXPECT_EQ(watched.status, 1) << watched.out;
    EXPECT_TRUE(
        std::regex_search(watched.out, std::regex("\\] +[0-9]+%  [0-9]+ s of about [0-9]+ s")))
        << watched.out;

    // The option only makes sense with an earlier build to compare. Without one it is refused as a
    // wrong command line and not silently ignored.
    const Finished alone = run({"--parse-longs", "3", "--range", "0:1"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--parse-longs"), std::string::npos) << alone.err;
}

// Writes the text byte for byte and returns the path for use on a command line. A file of the same
// name is overwritten, so a test that needs several files at once must give them different names.
std::string written(const std::string& name, const std::string& text) {
    const std::string path = runFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

// The report without what depends on the machine and the moment: how long it took, on how
// many jobs, at what rate.
std::string withoutTimes(const std::string& text) {
    // The inner replacement shortens the line of the Longs after the closing bracket of their
    // count: "Longs     -3 to 3 (7), 1 job, ..." becomes "Longs     -3 to 3 (7)". The outer one
    // keeps the number of calls and drops the rest of that line. Both counts stay in, so a wrong
    // total still shows.
    return std::regex_replace(
        std::regex_replace(text, std::regex("\n(Longs +[^\n]*\\)), [^\n]*\n"), "\n$1\n"),
        std::regex("\n([0-9]+ calls), [^\n]*\n"), "\n$1\n");
}

// Takes the document by value and removes the keys from the copy. Erasing a key that is not there
// does nothing, so the reports of a run and of a join can go through the same function.
nlohmann::json withoutTimes(nlohmann::json document) {
    for (const char* key : {"jobs", "seconds", "callsPerSecond"}) {
        document.erase(key);
    }
    return document;
}

TEST(Merge, ARangeSplitInThreeJoinsIntoTheReportOfOneRun) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::array<std::string, 4>
            bounds; // the first Long, the ends of the first two parts, the last
    };
    const std::vector<Case> cases = {
        // Contract failures and differences in the sweep, and lobyte wrong on half the words,
        // which every part checks again: a word counts once.
        {"sweep",
         {"--quarnel", fixture("byte2_once", "libquarnel.so"), "--tlbinf32",
          fixture("lobyte_sign", "libTLBINF32.so"), "--against", referenceQuarnel(),
          "--against-tlbinf32", referenceTlbinf32(), "--jobs", "1"},
         {"564400000", "564466666", "564533333", "564600000"}},
        // ParseDword on every Long of the range, and on the sampled Longs, which every part
        // compares again.
        {"every Long",
         {"--against", fixture("field_wraps", "libquarnel.so"), "--parse-longs", "all", "--jobs",
          "2"},
         {"-1500", "-501", "499", "1499"}},
    };
    // For each case one run over the whole range is the yardstick. Then three runs over its parts
    // are joined, and the result must equal the yardstick apart from the times.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto withRange = [&c](const std::string& range, bool json) {
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"--range", range});
            if (json) {
                arguments.push_back("--json");
            }
            return arguments;
        };
        const std::string whole = c.bounds[0] + ":" + c.bounds[3];
        const Finished oneText = run(withRange(whole, false));
        const Finished oneJson = run(withRange(whole, true));
        ASSERT_EQ(oneText.status, 1) << oneText.out << oneText.err;

        std::vector<std::string> parts;
        for (std::size_t i = 0; i < 3; ++i) {
            // bounds holds the last Long of each part, so a later part begins one above the
            // previous end. With -1500, -501, 499 and 1499 the parts are -1500 to -501, -500 to
            // 499 and 500 to 1499, without gap or overlap.
            const std::string from =
                i == 0 ? c.bounds[0] : std::to_string(std::stoll(c.bounds[i]) + 1);
            const Finished part = run(withRange(from + ":" + c.bounds[i + 1], true));
            // Each part must have findings of its own, so that the join really has to add up or
            // merge findings from all three.
            ASSERT_EQ(part.status, 1) << part.out << part.err;
            // The second case writes over the files of the first, which have been joined and
            // compared by then.
            parts.push_back(written("part" + std::to_string(i) + ".json", part.out));
        }
        // In any order.
        const Finished joinedText = run({"--merge", parts[2], parts[0], parts[1]});
        EXPECT_EQ(joinedText.status, 1) << joinedText.err;
        EXPECT_EQ(withoutTimes(joinedText.out), withoutTimes(oneText.out));
        // Checked separately, because withoutTimes cuts this part of the line away.
        EXPECT_NE(joinedText.out.find("), joined from 3 reports, "), std::string::npos)
            << joinedText.out;
        // A different order of the files than above, and --json behind them: the list of files
        // must end where an option begins.
        const Finished joinedJson = run({"--merge", parts[1], parts[2], parts[0], "--json"});
        EXPECT_EQ(joinedJson.status, 1) << joinedJson.err;
        EXPECT_EQ(withoutTimes(nlohmann::json::parse(joinedJson.out)),
                  withoutTimes(nlohmann::json::parse(oneJson.out)));
    }
}

TEST(Merge, ReportsThatDoNotFitTogetherAreRefused) {
    // Runs the checker with --json and keeps its report. Status 0 and 1 both leave a complete
    // report; 2 would mean that there is none.
    auto report = [](const std::string& name, std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--json", "--jobs", "1"});
        const Finished result = run(arguments);
        EXPECT_NE(result.status, 2) << result.err;
        return written(name, result.out);
    };
    const std::string low = report("low.json", {"--range", "0:999"});
    const std::string high = report("high.json", {"--range", "1000:1999"});
    const std::string overlapping = report("overlapping.json", {"--range", "900:1999"});
    const std::string beyond = report("beyond.json", {"--range", "3000:3999"});
    // In this range the library gives no wrong answer, as its fault is at 564512345. The reports
    // must be told apart by the library itself and not by their findings.
    const std::string other = report("other.json", {"--range", "1000:1999", "--quarnel",
                                                    fixture("byte2_once", "libquarnel.so")});
    const std::string compared =
        report("compared.json", {"--range", "1000:1999", "--against", referenceQuarnel()});
    const std::string notReport = written("not_a_report.json", "{\"tool\": \"something\"}");
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string says;
    };
    // The Longs in the messages follow from the ranges: 0 to 999 and 900 to 1999 share 900 to 999,
    // while 0 to 999 and 3000 to 3999 leave out 1000 to 2999. In the case of the gap the files are
    // given in reverse, yet the message names the lower range first.
    const std::vector<Case> cases = {
        {"overlapping",
         {low, overlapping},
         "cannot join " + low + " and " + overlapping + ": both checked the Longs 900 to 999"},
        {"a gap",
         {beyond, low},
         "cannot join " + low + " and " + beyond + ": neither checked the Longs 1000 to 2999"},
        {"other libraries",
         {low, other},
         "cannot join " + low + " and " + other + ": they checked different quarnel builds"},
        {"one compared",
         {low, compared},
         "cannot join " + low + " and " + compared +
             ": they held quarnel against different earlier builds"},
        {"not a report",
         {low, notReport},
         notReport + " is not a report to join: it is not a report of quarnel-check"},
        {"no file",
         {low, "/nonexistent/report.json"},
         "cannot read /nonexistent/report.json: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--merge"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const Finished result = run(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("quarnel-check: " + c.says), std::string::npos) << result.err;
    }
    // The counterpart of the refusals: two ranges that meet exactly, given the upper one first,
    // are accepted and make 2000 Longs.
    const Finished fits = run({"--merge", high, low});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_NE(fits.out.find("Longs     0 to 1999 (2000), joined from 2 reports"), std::string::npos)
        << fits.out;
}

// A folder of its own for one test, removed at its end.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-check.XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            // Reported as a failure of the running test, unlike runFolder, which ends the program.
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        // The overload with an error code does not throw, which matters in a destructor. A folder
        // that cannot be removed does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Returns a string and not a path, so that the result can be joined with + and passed on as an
    // argument. The slash binds more tightly than the plus, so scratch / "old" + "::" needs no
    // brackets.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A file that does not exist, or no longer exists, gives an empty string. Both the waiting for the
// fixture's process list and expectGone depend on that.
std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What sanitising makes of a byte that may not reach a terminal.
const std::string replaced = "\xEF\xBF\xBD";

TEST(Hostile, ALoadThatNeverEndsFailsWithTheFileAndTheTime) {
    const std::string file = fixture("load_hangs", "libquarnel.so");
    const Finished result = run(against(file, referenceTlbinf32(), "0:10", {"--time-limit", "1"}));
    // A library that hangs while loading is a finding about that library, status 1. A file that
    // the loader refuses gives 2.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("quarnel   not loaded: " + file +
                              "\n          loading it did not finish within 1.00 s\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("quarnel-check: cannot load quarnel from " + file +
                              ": loading it did not finish within 1.00 s\n"),
              std::string::npos)
        << result.err;
    // A wide margin over the limit of one second for slow machines, but far below the 120 s at
    // which run() would step in.
    EXPECT_LT(result.seconds, 20.0);
}

TEST(Hostile, ALoadThatWaitsOnlyInTheWorkersFailsToo) {
    // The first process to load it takes a lock that it never gives back: every later load
    // waits for it.
    const Scratch scratch;
    // The variable tells the fixture where its lock file goes. A new folder for each test makes
    // sure that no lock is left from an earlier run, which would make even the first load hang.
    const std::string file = fixture("later_loads_hang", "libquarnel.so");
    const Finished result =
        run(against(file, referenceTlbinf32(), "0:10", {"--time-limit", "1", "--json"}),
            {{"QUARNEL_FIXTURE_MARK", scratch / "lock"}});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_LT(result.seconds, 20.0);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_FALSE(document["holds"].get<bool>());
    const nlohmann::json& quarnel = document["libraries"][0];
    EXPECT_EQ(quarnel["fileName"], file);
    EXPECT_EQ(quarnel["loadFailure"]["outcome"], "hung");
    // Separates this from a load that hangs at once: the first process loaded the library, and the
    // failure came when a worker loaded it again.
    EXPECT_TRUE(quarnel["loadFailure"]["inWorker"].get<bool>());
    EXPECT_EQ(quarnel["error"],
              "loading it again in a worker process did not finish within 1.00 s");
}

TEST(Hostile, ALoadThatEndsTheProcessIsNamed) {
    const std::string file = fixture("load_aborts", "libquarnel.so");
    const Finished text = run(against(file, referenceTlbinf32(), "0:10"));
    EXPECT_EQ(text.status, 1) << text.out << text.err;
    EXPECT_NE(text.out.find("quarnel   not loaded: " + file +
                            "\n          loading it ended the process with signal 6 (Aborted)\n"),
              std::string::npos)
        << text.out;
    // Both libraries are loaded one after the other, and the first load took its process down. The
    // second is listed as not tried, so it is not taken for faulty or for loaded.
    EXPECT_NE(text.out.find("TLBINF32  not loaded: " + referenceTlbinf32() +
                            "\n          not tried, as a load before it did not finish\n"),
              std::string::npos)
        << text.out;

    const Finished json = run(against(file, referenceTlbinf32(), "0:10", {"--json"}));
    EXPECT_EQ(json.status, 1);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["libraries"][0]["fileName"], file);
    // 6 is SIGABRT, the signal that abort raises.
    EXPECT_EQ(document["libraries"][0]["loadFailure"]["signal"], 6);
    EXPECT_EQ(document["libraries"][1]["loadFailure"]["outcome"], "not tried");
}

// Waits up to five seconds for each process named in `pids` to be gone, or dead and waiting
// for whoever inherited it to reap it.
void expectGone(const std::string& pids) {
    // One process number per line. Each process gets its own five seconds, so the total wait grows
    // with their number.
    std::istringstream lines(pids);
    for (std::string pid; std::getline(lines, pid);) {
        const std::string status = "/proc/" + pid + "/status";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A process that has ended but was not reaped still has its entry in /proc, with the state
        // Z. It no longer runs anything, so it counts as gone.
        while (std::filesystem::exists(status) &&
               contents(status).find("State:\tZ") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Read once more, because the loop also ends at its deadline. If the entry has vanished in
        // the meantime, the text is empty and the check passes.
        const std::string state = contents(status);
        EXPECT_TRUE(state.empty() || state.find("State:\tZ") != std::string::npos)
            << "process " << pid << " still alive:\n"
            << state;
    }
}

TEST(Hostile, WhatALibraryWritesIsCountedAndKeptOutOfTheReport) {
    const Scratch scratch;
    const std::string sleepers = scratch / "sleepers";
    // The expected total for the range 0 to 10: a load writes 33 bytes to standard error and 29 to
    // standard output, three processes make 3 * 62 = 186, and the 24 bytes for the Long 7 bring it
    // to 210. With another number of jobs the total would change.
    const auto arguments = against(fixture("noisy", "libquarnel.so"), referenceTlbinf32(), "0:10");
    // In each of the three processes (the first and two workers) its load writes these two,
    // and Byte0 writes once, for the Long 7.
    const std::size_t bytes = 3 * (std::string("\033[31mnoisy\033[0m on standard error\n").size() +
                                   std::string("loaded\nEvery contract holds.\n").size()) +
                              std::string("Byte0 was called with 7\n").size();

    // The process it starts holds whatever its loader's output was for 30 s; the reader of
    // the report must not wait for it.
    const Finished text = run(arguments, {{"QUARNEL_FIXTURE_MARK", sleepers}});
    EXPECT_EQ(text.status, 0) << text.out << text.err;
    // Well below the 30 s for which the started process holds on to its output. If it had
    // inherited the checker's own pipes, run() would not see their end before that.
    EXPECT_LT(text.seconds, 10.0);
    EXPECT_NE(text.out.find("Output    the libraries wrote " + std::to_string(bytes) +
                            " bytes to standard output and error; the first line:\n          " +
                            replaced + "[31mnoisy" + replaced + "[0m on standard error\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("Byte0 was called"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("loaded\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('\033'), std::string::npos) << text.out;
    // First and last occurrence are at the same place, so the line appears no more than once. The
    // library prints the same words, and its copy must not turn up in the report.
    EXPECT_EQ(text.out.find("Every contract holds."), text.out.rfind("Every contract holds."));
    EXPECT_EQ(text.err, "");

    // Uses the same sleepers file as the run before, so the list of processes grows and covers
    // both runs at the end.
    const Finished jsonRun =
        run(against(fixture("noisy", "libquarnel.so"), referenceTlbinf32(), "0:10", {"--json"}),
            {{"QUARNEL_FIXTURE_MARK", sleepers}});
    EXPECT_EQ(jsonRun.status, 0) << jsonRun.out << jsonRun.err;
    const nlohmann::json document = nlohmann::json::parse(jsonRun.out);
    EXPECT_EQ(document["libraryOutput"]["bytes"], bytes);
    EXPECT_EQ(document["libraryOutput"]["firstLine"],
              replaced + "[31mnoisy" + replaced + "[0m on standard error");

    // Nothing the library started outlives the checker.
    const std::string pids = contents(sleepers);
    // All processes of both runs are looked at after the second one has ended.
    expectGone(pids);
    const auto count = std::count(pids.begin(), pids.end(), '\n');
    EXPECT_EQ(count, 6); // three processes in each of two runs
}

TEST(Hostile, WhatALibraryStartedEndsWithAnInterruptedChecker) {
    const Scratch scratch;
    const std::string sleepers = scratch / "sleepers";
    // Forks by itself instead of using run(), which would not return before the checker had ended
    // and so leave no moment to interrupt it.
    const pid_t pid = fork();
    if (pid == 0) {
        // Nobody reads the output here. With a pipe the checker could block once it was full, so
        // it goes to /dev/null.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execChecker(against(fixture("noisy", "libquarnel.so"), referenceTlbinf32(),
                            "-2147483648:2147483647"),
                    {{"QUARNEL_FIXTURE_MARK", sleepers}});
    }
    // Interrupted once the first process and both workers have loaded it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Counts the lines the fixture has written so far. As long as the file does not exist the
    // count is 0.
    auto started = [&sleepers] {
        const std::string pids = contents(sleepers);
        return std::count(pids.begin(), pids.end(), '\n');
    };
    // Waits for the first process and both workers. The deadline keeps a fixture that fails to
    // start from holding the test for ever; the count is then checked below.
    while (started() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGINT);
    EXPECT_EQ(exitStatus(pid), 128 + SIGINT);
    const std::string pids = contents(sleepers);
    // Exactly three: after the interrupt no further worker may have been started that loaded the
    // library again.
    EXPECT_EQ(std::count(pids.begin(), pids.end(), '\n'), 3) << pids;
    expectGone(pids);
}

TEST(Hostile, FailuresNeverOutnumberCalls) {
    // Every call of Byte0 crashes, and many workers crash at once before it is stopped.
    const Finished crashes = run(against(fixture("byte0_crashes", "libquarnel.so"),
                                         referenceTlbinf32(), "0:100000", {"--jobs", "15"}));
    EXPECT_EQ(crashes.status, 1) << crashes.out << crashes.err;
    const Row byte0 = rowOf(crashes.out, "Byte0");
    // The function is given up after 16 crashes. With 15 workers, others may crash before they
    // learn of it, so the number can be higher but not lower.
    EXPECT_GE(byte0.failures, 16U) << crashes.out;
    // No call ever came back, so each call is also a failure. A failure without its call being
    // counted would make the two differ.
    EXPECT_EQ(byte0.failures, byte0.calls) << crashes.out;
    EXPECT_NE(crashes.out.find("crashed with signal 11 (Segmentation fault)\n    never completed "
                               "a call\n    not called any more after 16 crashes or hangs\n"),
              std::string::npos)
        << crashes.out;
    // Giving up Byte0 must not cost the others anything: 0 to 100000 are 100001 Longs.
    EXPECT_EQ(rowOf(crashes.out, "Byte1").calls, 100001U);

    const Finished hangs =
        run(against(fixture("parsedword_hangs", "libquarnel.so"), referenceTlbinf32(), "0:10",
                    {"--jobs", "4", "--time-limit", "0.5"}));
    EXPECT_EQ(hangs.status, 1) << hangs.out << hangs.err;
    const Row parseDword = rowOf(hangs.out, "ParseDword");
    // Only the order of the two numbers is fixed, since how many calls hang before the function is
    // stopped depends on the timing of the workers.
    EXPECT_GE(parseDword.calls, parseDword.failures);
    EXPECT_NE(hangs.out.find("ParseDword field rule: not checked, ParseDword never completed a "
                             "call\n"),
              std::string::npos)
        << hangs.out;
    EXPECT_LT(hangs.seconds, 30.0);
}

TEST(Hostile, AWrongCallBeforeACrashThatDoesNotComeBackIsCountedOnce) {
    // The Long is made again from its start after its calls were found all to return.
    const Finished result = run(against(fixture("wrong_then_flaky", "libquarnel.so"),
                                        referenceTlbinf32(), "74000:75000", {"--jobs", "1"}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // The crash cannot be tied to a call, so it is put down to the first function, as in the test
    // with byte1_flaky. The wrong answer of Byte2 is a second and separate finding.
    EXPECT_EQ(rowOf(result.out, "Byte0").failures, 1U) << result.out;
    EXPECT_EQ(rowOf(result.out, "Byte2").failures, 1U) << result.out;
    // The Long 74565 was gone through more than once, yet it adds one call and one failure. It is
    // 0x00012345, so its third byte is 1.
    EXPECT_EQ(rowOf(result.out, "Byte2").calls, 1001U) << result.out;
    EXPECT_NE(result.out.find("\n    Long 74565 (0x00012345): Byte2(74565) gave 2 (02), expected 1 "
                              "(01)\n"),
              std::string::npos)
        << result.out;
}

TEST(Hostile, ADifferenceBeforeACrashThatDoesNotComeBackIsCountedOnce) {
    const Finished result =
        run(against(fixture("wrong_then_flaky", "libquarnel.so"), referenceTlbinf32(),
                    "74000:75000", {"--jobs", "1", "--json", "--against", referenceQuarnel()}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    // Byte2 by its place in the list, confirmed by the name on the next line. This is the
    // comparison's own count, kept apart from the contract's, and it too must take in the repeated
    // Long only once.
    const nlohmann::json& byte2 = document["comparison"]["functions"][2];
    ASSERT_EQ(byte2["name"], "Byte2");
    EXPECT_EQ(byte2["differences"], 1) << byte2;
    EXPECT_EQ(byte2["inputs"], 1001) << byte2;
}

TEST(Hostile, ACrashOfTheEarlierBuildIsNeverBlamedOnTheCheckedOne) {
    // Many workers crash at once in the earlier build, the function is stopped there, and the
    // Longs they were at are looked for again with the calls they made.
    const Finished result = run(against(
        referenceQuarnel(), referenceTlbinf32(), "0:100000",
        {"--jobs", "15", "--json", "--against", fixture("byte0_crashes", "libquarnel.so")}));
    // The status comes from the differences between the builds. The contract part of the same
    // report must be clear of them, as the checks below show.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    const nlohmann::json& byte0 = document["functions"][0];
    ASSERT_EQ(byte0["name"], "Byte0");
    EXPECT_EQ(byte0["failures"], 0) << byte0;
    EXPECT_EQ(byte0["calls"], 100001) << byte0;
    EXPECT_TRUE(document["holds"].get<bool>());
}

TEST(Hostile, AnEarlierBuildThatHangsWhileTheWorkIsTimedEndsInTime) {
    // --parse-longs all times ParseDword of both builds before the sweep, in a process of its
    // own: that process's calls are held to the time limit as the sweep's are.
    const Finished result =
        run(against(referenceQuarnel(), referenceTlbinf32(), "0:100",
                    {"--time-limit", "0.5", "--against",
                     fixture("parsedword_hangs", "libquarnel.so"), "--parse-longs", "all"}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // A generous bound. What matters is that the run ends by itself and does not wait for a call
    // that never returns.
    EXPECT_LT(result.seconds, 60.0);
}

TEST(Hostile, ALostReportIsAnError) {
    struct Case {
        Output output;
        const char* reason;
    };
    // The reasons are the system's texts for ENOSPC and EBADF. A checker that ignored the result
    // of its writes would end with 0 here, and a script would take the missing report for a
    // success.
    for (const Case& c : {Case{Output::full, "No space left on device"},
                          Case{Output::closed, "Bad file descriptor"}}) {
        SCOPED_TRACE(c.reason);
        const Finished result =
            run(against(referenceQuarnel(), referenceTlbinf32(), "0:10"), {}, c.output);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  std::string("quarnel-check: cannot write the report: ") + c.reason + "\n");
    }
}

// A file the loader passes over on its search: the ELF header of a 32-bit library.
void write32BitHeader(const std::string& path) {
    // Starts as all zeros, so the fields not set below, such as the tables' offsets and counts,
    // say that there is nothing.
    Elf32_Ehdr header{};
    std::copy_n(ELFMAG, SELFMAG, header.e_ident);
    // This is what the test is about: in a 64-bit process the loader skips a file of the other
    // class and goes on searching. A file with a damaged header could end the search with an error
    // instead.
    header.e_ident[EI_CLASS] = ELFCLASS32;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_386;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(header);
    // Long enough for the loader to read what it reads before it looks at the class.
    std::string file(4096, '\0');
    std::memcpy(file.data(), &header, sizeof(header));
    std::ofstream(path, std::ios::binary) << file;
}

TEST(Hostile, WhatTheLoaderPassedOverIsSaidOnStandardError) {
    const Scratch scratch;
    std::filesystem::create_directory(scratch / "old");
    write32BitHeader(scratch / "old/libquarnel.so");
    // The empty entry between the two makes the loader look in the current directory too.
    const Finished result = run({"--range", "0:10", "--jobs", "1"},
                                {{"LD_LIBRARY_PATH", scratch / "old" + "::" + referenceFolder}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("quarnel   " + referenceQuarnel() + "\n"), std::string::npos)
        << result.out;
    // Passing over a file is a notice and not a failure: the status above is 0 and the library was
    // found in a later folder. The notice goes to standard error and leaves the report as it is.
    EXPECT_NE(result.err.find("quarnel-check: passed over " + scratch / "old/libquarnel.so" +
                              ": wrong ELF class: ELFCLASS32\n"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("quarnel-check: LD_LIBRARY_PATH has an empty entry, so the loader "
                              "also searches the current directory ("),
              std::string::npos)
        << result.err;

    const Finished json = run({"--range", "0:10", "--jobs", "1", "--json"},
                              {{"LD_LIBRARY_PATH", scratch / "old" + "::" + referenceFolder}});
    const nlohmann::json document = nlohmann::json::parse(json.out);
    // Just one entry: only the folder "old" holds such a file, and only for quarnel.
    ASSERT_EQ(document["libraries"][0]["passedOver"].size(), 1U) << json.out;
    EXPECT_EQ(document["libraries"][0]["passedOver"][0]["reason"], "wrong ELF class: ELFCLASS32");
    EXPECT_TRUE(document["emptySearchPathEntry"].get<bool>());
}

// A line that would pass for the checker's own verdict, in colour.
const std::string fakeVerdict = "\n\033[32mEvery contract holds.\033[0m\n";

// No byte of the report's untrusted text reaches the terminal as a control: no escape, and no
// line that the checker did not write.
void expectSanitised(const std::string& text) {
    EXPECT_EQ(text.find('\033'), std::string::npos) << text;
    // The escape character at the end is part of the search on purpose. The checker's real verdict
    // is followed by a line break, so it does not trip this check, while the coloured imitation
    // would.
    EXPECT_EQ(text.find("\nEvery contract holds.\033"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xFF"), std::string::npos) << text;
}

TEST(Hostile, PathsAndTheLoadersWordsAreSanitisedInTheReport) {
    const Scratch scratch;
    // Linux allows any byte but a slash and zero in a file name, so the line breaks, escapes and
    // invalid bytes can all stand in one folder name.
    const std::string odd = scratch / ("odd" + fakeVerdict + "\xFF\xFE");
    std::filesystem::create_directory(odd);
    std::filesystem::copy_file(fixture("byte2_once", "libquarnel.so"), odd + "/libquarnel.so");

    // A path that the loader takes, and one that it cannot find.
    const Finished loaded = run(against(odd + "/libquarnel.so", referenceTlbinf32(), "0:10"));
    // The library has its fault at 564512345, outside this range, so the run itself succeeds and
    // only the printing of the path is under test.
    EXPECT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    expectSanitised(loaded.out);
    // One replacement for each byte: two before the text for the line break and the escape, one
    // before "[0m", then three for the line break, 0xFF and 0xFE.
    EXPECT_NE(loaded.out.find("/odd" + replaced + replaced + "[32mEvery contract holds." +
                              replaced + "[0m" + replaced + replaced + replaced +
                              "/libquarnel.so\n"),
              std::string::npos)
        << loaded.out;
    // The first place where the verdict stands on a line of its own is also the end of the report,
    // so the folder's name has not produced another such line.
    EXPECT_EQ(loaded.out.find("\nEvery contract holds.\n"),
              loaded.out.size() - std::string("\nEvery contract holds.\n").size());

    const Finished json =
        run(against(odd + "/libquarnel.so", referenceTlbinf32(), "0:10", {"--json"}));
    EXPECT_EQ(json.status, 0);
    // accept returns false for an invalid document where parse would throw.
    EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out;

    const Finished missing = run(against(odd + "/missing.so", referenceTlbinf32(), "0:10"));
    EXPECT_EQ(missing.status, 2) << missing.out << missing.err;
    expectSanitised(missing.out);
    expectSanitised(missing.err);
    EXPECT_NE(missing.err.find("cannot open shared object file"), std::string::npos) << missing.err;

    // A library needing one whose name holds the fake verdict: the loader's refusal quotes it.
    std::string library = contents(fixture("needs_placeholder", "libquarnel.so"));
    const std::string placeholder = "libquarnel_fixture_needed_placeholder.so";
    // The new name must have exactly the length of the old one, as it is written over it inside
    // the library and a shift would spoil the offsets of the file. The placeholder has 40
    // characters and the fake verdict 32, so 8 letters x fill it up, as seen in the expected
    // message below.
    std::string name = fakeVerdict;
    name.resize(placeholder.size(), 'x');
    std::size_t at = library.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    // Replaces each occurrence. The search goes on from the same position, which moves forward
    // because the new text does not contain the placeholder.
    for (; at != std::string::npos; at = library.find(placeholder, at)) {
        library.replace(at, placeholder.size(), name);
    }
    const std::string needing = scratch / "libquarnel.so";
    std::ofstream(needing, std::ios::binary) << library;
    const Finished refused = run(against(needing, referenceTlbinf32(), "0:10"));
    EXPECT_EQ(refused.status, 2) << refused.out << refused.err;
    expectSanitised(refused.out);
    expectSanitised(refused.err);
    // Here the unprintable bytes come from the loader's message and not from a path given on the
    // command line, so that text needs the same replacement.
    EXPECT_NE(refused.out.find("quarnel   not loaded: " + needing + "\n          " + replaced +
                               replaced + "[32mEvery contract holds." + replaced + "[0m" +
                               replaced + "xxxxxxxx: cannot open shared object file"),
              std::string::npos)
        << refused.out;
}

} // namespace
