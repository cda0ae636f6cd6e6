// quarnel-check against libraries that misbehave while loaded, write, start processes or crash:
// none of it misleads the report or outlives the checker.
#include "ElfFile.h"
#include "ProcessTestSupport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace processtest;

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What sanitising makes of a byte that may not reach a terminal.
const std::string replaced = "\xEF\xBF\xBD";

TEST(Hostile, ALoadThatNeverEndsFailsWithTheFileAndTheTime) {
    const std::string file = fixture("load_hangs", "libquarnel.so");
    const Finished result = run(against(file, referenceTlbinf32(), "0:10", {"--time-limit", "1"}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("quarnel   not loaded: " + file +
                              "\n          loading it did not finish within 1.00 s\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("quarnel-check: cannot load quarnel from " + file +
                              ": loading it did not finish within 1.00 s\n"),
              std::string::npos)
        << result.err;
    EXPECT_LT(result.seconds, 20.0);
}

TEST(Hostile, ALoadThatWaitsOnlyInTheWorkersFailsToo) {
    // The first process to load it takes a lock that it never gives back: every later load
    // waits for it.
    const TemporaryFolder scratch;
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
    EXPECT_TRUE(quarnel["loadFailure"]["inWorker"].get<bool>());
    EXPECT_EQ(quarnel["error"],
              "loading it again in a worker process did not finish within 1.00 s");
}

TEST(Hostile, ExportsThatDifferInAWorkerAreALoadFailure) {
    // Byte1 is an indirect function whose resolver answers the first process only.
    const std::string file = fixture("byte1_resolved_once", "libquarnel.so");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string which; // as the error names the library
    };
    const std::vector<Case> cases = {
        {"checked", against(file, referenceTlbinf32(), "0:1000", {"--jobs", "2"}), "quarnel"},
        {"earlier",
         against(referenceQuarnel(), referenceTlbinf32(), "0:1000",
                 {"--jobs", "2", "--against", file}),
         "the earlier quarnel"},
    };
    const std::string failure =
        "loading it again in a worker process did not find Byte1, which the first process found";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = "cannot load " + c.which + " from " + file + ": " + failure;
        {
            const TemporaryFolder scratch;
            const Finished text = run(c.arguments, {{"QUARNEL_FIXTURE_MARK", scratch / "mark"}});
            EXPECT_EQ(text.status, 1) << text.out << text.err;
            EXPECT_NE(text.out.find("\n          " + failure + "\n"), std::string::npos)
                << text.out;
            EXPECT_EQ(text.out.find("Every contract holds"), std::string::npos) << text.out;
            EXPECT_NE(text.err.find("quarnel-check: " + error + "\n"), std::string::npos)
                << text.err;
        }
        const TemporaryFolder scratch;
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--json");
        const Finished json = run(arguments, {{"QUARNEL_FIXTURE_MARK", scratch / "mark"}});
        EXPECT_EQ(json.status, 1) << json.out << json.err;
        const nlohmann::json document = nlohmann::json::parse(json.out);
        EXPECT_FALSE(document["holds"].get<bool>());
        EXPECT_EQ(document["error"], error);
        if (c.name == std::string("checked")) {
            const nlohmann::json& library = document["libraries"][0];
            EXPECT_TRUE(library["exports"]["Byte1"].get<bool>()) << library;
            EXPECT_EQ(library["error"], failure);
            const nlohmann::json& load = library["loadFailure"];
            EXPECT_EQ(load["outcome"], "other exports") << library;
            EXPECT_TRUE(load["inWorker"].get<bool>()) << library;
            EXPECT_FALSE(load["exports"]["Byte1"].get<bool>()) << library;
            EXPECT_TRUE(load["exports"]["Byte2"].get<bool>()) << library;
        }
    }
}

TEST(Hostile, AFunctionNotCalledOnEveryLongFails) {
    // A copy of the worker, forked as it loads the library, takes the first 1024 Longs of the
    // range from the queue and never gets past its first call; the worker checks the rest.
    const std::string file = fixture("copies_its_worker", "libquarnel.so");
    {
        const TemporaryFolder scratch;
        const Finished text = run(against(file, referenceTlbinf32(), "0:5000", {"--jobs", "1"}),
                                  {{"QUARNEL_FIXTURE_MARK", scratch / "mark"}});
        EXPECT_EQ(text.status, 1) << text.out << text.err;
        EXPECT_NE(
            text.out.find("\nByte0                   3977         0           0\n    not called on "
                          "every Long of the range: 1024 calls not made\n"),
            std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("\nContracts fail: Byte0 Byte1 Byte2 Byte3 DwordFromBytes loword "
                                "hiword\n"),
                  std::string::npos)
            << text.out;
    }
    const TemporaryFolder scratch;
    const Finished json =
        run(against(file, referenceTlbinf32(), "0:5000", {"--jobs", "1", "--json"}),
            {{"QUARNEL_FIXTURE_MARK", scratch / "mark"}});
    EXPECT_EQ(json.status, 1) << json.out << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_FALSE(document["holds"].get<bool>());
    const std::map<std::string, std::uint64_t> uncalled = {{"Byte0", 1024},
                                                           {"DwordFromBytes", 2048},
                                                           {"hiword", 1024},
                                                           {"ParseDword", 0},
                                                           {"lobyte", 0}};
    for (const nlohmann::json& row : document["functions"]) {
        const auto expected = uncalled.find(row["name"].get<std::string>());
        if (expected != uncalled.end()) {
            EXPECT_EQ(row["uncalled"], expected->second) << row["name"];
        }
    }

    // Joined with a part that the copy cut short too, and one that no copy did.
    const TemporaryFolder parts;
    std::ofstream(parts / "low.json") << json.out;
    const TemporaryFolder copied;
    const Finished middle =
        run(against(file, referenceTlbinf32(), "5001:8000", {"--jobs", "1", "--json"}),
            {{"QUARNEL_FIXTURE_MARK", copied / "mark"}});
    std::ofstream(parts / "middle.json") << middle.out;
    const Finished high =
        run(against(file, referenceTlbinf32(), "8001:9000", {"--jobs", "1", "--json"}));
    std::ofstream(parts / "high.json") << high.out;
    const Finished joined = run({"--merge", parts / "low.json", parts / "middle.json",
                                 parts / "high.json", "--range", "0:9000", "--json"});
    EXPECT_EQ(joined.status, 1) << joined.out << joined.err;
    const nlohmann::json whole = nlohmann::json::parse(joined.out);
    EXPECT_FALSE(whole["holds"].get<bool>());
    EXPECT_EQ(whole["functions"][0]["uncalled"], 2048) << whole["functions"][0];
    EXPECT_EQ(whole["functions"][0]["calls"], 9001 - 2048) << whole["functions"][0];
}

TEST(Hostile, ALoadThatEndsTheProcessIsNamed) {
    const std::string file = fixture("load_aborts", "libquarnel.so");
    const Finished text = run(against(file, referenceTlbinf32(), "0:10"));
    EXPECT_EQ(text.status, 1) << text.out << text.err;
    EXPECT_NE(text.out.find("quarnel   not loaded: " + file +
                            "\n          loading it ended the process with signal 6 (Aborted)\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("TLBINF32  not loaded: " + referenceTlbinf32() +
                            "\n          not tried, as a load before it did not finish\n"),
              std::string::npos)
        << text.out;

    const Finished json = run(against(file, referenceTlbinf32(), "0:10", {"--json"}));
    EXPECT_EQ(json.status, 1);
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["libraries"][0]["fileName"], file);
    EXPECT_EQ(document["libraries"][0]["loadFailure"]["signal"], 6);
    EXPECT_EQ(document["libraries"][1]["loadFailure"]["outcome"], "not tried");
}

TEST(Hostile, AnUnloadThatNeverEndsOrCrashesIsTheLibrarysFault) {
    struct Case {
        const char* fault;
        std::string outcome;
        std::string text;
    };
    const std::array<Case, 2> cases = {{
        {"unload_hangs", "hung", "unloading it did not finish within 1.00 s"},
        {"unload_crashes", "crashed",
         "unloading it ended the process with signal 11 (Segmentation fault)"},
    }};
    const TemporaryFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string file = fixture(c.fault, "libquarnel.so");
        const std::vector<std::string> arguments =
            against(file, referenceTlbinf32(), "0:1000", {"--time-limit", "1"});
        const Finished text = run(arguments);
        EXPECT_EQ(text.status, 1) << text.out << text.err;
        EXPECT_NE(text.out.find("exports Byte0 Byte1 Byte2 Byte3 DwordFromBytes ParseDword\n" +
                                std::string(10, ' ') + c.text + "\n"),
                  std::string::npos)
            << text.out;
        // The functions are checked all the same.
        EXPECT_TRUE(std::regex_search(text.out, std::regex("\nByte0 +1001 +0 +0\n"))) << text.out;
        EXPECT_NE(text.out.find("\nContracts fail: unloading quarnel\n"), std::string::npos)
            << text.out;
        EXPECT_LT(text.seconds, 20.0);

        std::vector<std::string> json = arguments;
        json.emplace_back("--json");
        const Finished report = run(json);
        EXPECT_EQ(report.status, 1);
        const nlohmann::json document = nlohmann::json::parse(report.out);
        EXPECT_FALSE(document["holds"].get<bool>());
        EXPECT_EQ(document["libraries"][0]["unloadFailure"]["outcome"], c.outcome);
        EXPECT_EQ(document["libraries"][0]["unloadFailure"]["text"], c.text);
        // Joined, the report keeps it.
        const std::string part = scratch / (std::string(c.fault) + ".json");
        std::ofstream(part, std::ios::binary) << report.out;
        const Finished joined = run({"--merge", part, "--range", "0:1000"});
        EXPECT_EQ(joined.status, 1) << joined.out << joined.err;
        EXPECT_NE(joined.out.find(std::string(10, ' ') + c.text + "\n"), std::string::npos)
            << joined.out;
    }
}

// Waits up to five seconds for each process named in `pids` to be gone, or dead and waiting
// for whoever inherited it to reap it.
void expectGone(const std::string& pids) {
    std::istringstream lines(pids);
    for (std::string pid; std::getline(lines, pid);) {
        const std::string status = "/proc/" + pid + "/status";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::filesystem::exists(status) &&
               contents(status).find("State:\tZ") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string state = contents(status);
        EXPECT_TRUE(state.empty() || state.find("State:\tZ") != std::string::npos)
            << "process " << pid << " still alive:\n"
            << state;
    }
}

TEST(Hostile, WhatALibraryWritesIsCountedAndKeptOutOfTheReport) {
    const TemporaryFolder scratch;
    const std::string sleepers = scratch / "sleepers";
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
    EXPECT_LT(text.seconds, 10.0);
    EXPECT_NE(text.out.find("Output    the libraries wrote " + std::to_string(bytes) +
                            " bytes to standard output and error; the first line:\n          " +
                            replaced + "[31mnoisy" + replaced + "[0m on standard error\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("Byte0 was called"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("loaded\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('\033'), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("Every contract holds."), text.out.rfind("Every contract holds."));
    EXPECT_EQ(text.err, "");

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
    expectGone(pids);
    const auto count = std::count(pids.begin(), pids.end(), '\n');
    EXPECT_EQ(count, 6); // three processes in each of two runs
}

// The ids in `file`, once it lists `count` of them or 20 s have gone by.
std::string awaitIds(const std::string& file, long count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string ids = contents(file);
    while (std::count(ids.begin(), ids.end(), '\n') < count &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ids = contents(file);
    }
    return ids;
}

// The checker with two workers over every Long, its output thrown away, a library's marks in
// `mark`.
testsupport::Child startLongCheck(const std::string& quarnel, const std::string& mark) {
    testsupport::Start start = checkerStart(
        against(quarnel, referenceTlbinf32(), "-2147483648:2147483647", {"--jobs", "2"}),
        {{"QUARNEL_FIXTURE_MARK", mark}});
    start.out = Output::discarded;
    start.err = Output::discarded;
    return testsupport::Child(start);
}

TEST(Hostile, WhatALibraryStartedEndsWithACheckerThatASignalEnds) {
    // Each of the three processes that load it (the first one and two workers) starts a
    // process that sleeps in the checker's process group. SIGKILL cannot be caught: the group
    // is ended by a process of its own that outlives the checker for that.
    for (const int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const TemporaryFolder scratch;
        const std::string sleepers = scratch / "sleepers";
        testsupport::Child check = startLongCheck(fixture("noisy", "libquarnel.so"), sleepers);
        const std::string started = awaitIds(sleepers, 3);
        EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), 3) << started;
        check.signal(signal);
        EXPECT_EQ(check.finish().status, 128 + signal);
        const std::string pids = contents(sleepers);
        EXPECT_EQ(std::count(pids.begin(), pids.end(), '\n'), 3) << pids;
        expectGone(pids);
    }
}

TEST(Hostile, WhatALibraryStartedOutsideTheGroupEndsWithTheChecker) {
    // A process that leaves its session and process group and whose parent ends: the checker,
    // its subreaper, ends it as it ends, however it ends but by SIGKILL.
    const std::string file = fixture("detached_helper", "libquarnel.so");
    {
        SCOPED_TRACE("a passing check");
        const TemporaryFolder scratch;
        const Finished result = run(against(file, referenceTlbinf32(), "0:10", {"--jobs", "2"}),
                                    {{"QUARNEL_FIXTURE_MARK", scratch / "sleepers"}});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        const std::string pids = contents(scratch / "sleepers");
        EXPECT_EQ(std::count(pids.begin(), pids.end(), '\n'), 3) << pids;
        expectGone(pids);
    }
    {
        SCOPED_TRACE("a library that cannot be loaded after it");
        const TemporaryFolder scratch;
        const Finished result = run(against(file, scratch / "none.so", "0:10"),
                                    {{"QUARNEL_FIXTURE_MARK", scratch / "sleepers"}});
        EXPECT_EQ(result.status, 2) << result.out << result.err;
        const std::string pids = contents(scratch / "sleepers");
        EXPECT_EQ(std::count(pids.begin(), pids.end(), '\n'), 1) << pids;
        expectGone(pids);
    }
    {
        SCOPED_TRACE("an interrupted check");
        const TemporaryFolder scratch;
        testsupport::Child check = startLongCheck(file, scratch / "sleepers");
        const std::string started = awaitIds(scratch / "sleepers", 3);
        check.signal(SIGTERM);
        EXPECT_EQ(check.finish().status, 128 + SIGTERM);
        EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), 3) << started;
        expectGone(contents(scratch / "sleepers"));
    }
}

TEST(Hostile, AWorkerThatLeavesTheGroupEndsWithAnInterruptedChecker) {
    // Each process that loads it leaves the checker's process group and stops itself from
    // ending with its parent; the workers then go on with the sweep.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const TemporaryFolder scratch;
        const std::string loaders = scratch / "loaders";
        testsupport::Child check =
            startLongCheck(fixture("leaves_the_group", "libquarnel.so"), loaders);
        const std::string started = awaitIds(loaders, 3);
        check.signal(signal);
        EXPECT_EQ(check.finish().status, 128 + signal);
        EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), 3) << started;
        expectGone(contents(loaders));
    }
}

TEST(Hostile, FailuresNeverOutnumberCalls) {
    // Every call of Byte0 crashes, and many workers crash at once before it is stopped.
    const Finished crashes = run(against(fixture("byte0_crashes", "libquarnel.so"),
                                         referenceTlbinf32(), "0:100000", {"--jobs", "15"}));
    EXPECT_EQ(crashes.status, 1) << crashes.out << crashes.err;
    const Row byte0 = rowOf(crashes.out, "Byte0");
    EXPECT_GE(byte0.failures, 16U) << crashes.out;
    EXPECT_EQ(byte0.failures, byte0.calls) << crashes.out;
    EXPECT_NE(crashes.out.find("crashed with signal 11 (Segmentation fault)\n    never completed "
                               "a call\n    not called any more after 16 crashes or hangs\n"),
              std::string::npos)
        << crashes.out;
    EXPECT_EQ(rowOf(crashes.out, "Byte1").calls, 100001U);

    const Finished hangs =
        run(against(fixture("parsedword_hangs", "libquarnel.so"), referenceTlbinf32(), "0:10",
                    {"--jobs", "4", "--time-limit", "0.5"}));
    EXPECT_EQ(hangs.status, 1) << hangs.out << hangs.err;
    const Row parseDword = rowOf(hangs.out, "ParseDword");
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
    EXPECT_EQ(rowOf(result.out, "Byte0").failures, 0U) << result.out;
    EXPECT_NE(result.out.find("\nCalls that did not return once: 1\n    a call of Long 74565 "
                              "crashed (signal 11); none did when its calls were made again\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nContracts fail: Byte2; a call that did not return once\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(rowOf(result.out, "Byte2").failures, 1U) << result.out;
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
    EXPECT_LT(result.seconds, 60.0);
}

TEST(Hostile, ALostReportIsAnError) {
    struct Case {
        Output output;
        const char* reason;
    };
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

TEST(Hostile, WhatTheLoaderPassedOverIsSaidOnStandardError) {
    const TemporaryFolder scratch;
    std::filesystem::create_directory(scratch / "old");
    // A file the loader passes over on its search: a 32-bit library's ELF header.
    writeElf(scratch / "old/libquarnel.so", ELFCLASS32, ELFDATA2LSB, ET_DYN, EM_386, 4096);
    // The empty entry between the two makes the loader look in the current directory too.
    const Finished result = run({"--range", "0:10", "--jobs", "1"},
                                {{"LD_LIBRARY_PATH", scratch / "old" + "::" + referenceFolder}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("quarnel   " + referenceQuarnel() + "\n"), std::string::npos)
        << result.out;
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
    EXPECT_EQ(text.find("\nEvery contract holds.\033"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xFF"), std::string::npos) << text;
}

TEST(Hostile, PathsAndTheLoadersWordsAreSanitisedInTheReport) {
    const TemporaryFolder scratch;
    const std::string odd = scratch / ("odd" + fakeVerdict + "\xFF\xFE");
    std::filesystem::create_directory(odd);
    std::filesystem::copy_file(fixture("byte2_once", "libquarnel.so"), odd + "/libquarnel.so");

    // A path that the loader takes, and one that it cannot find.
    const Finished loaded = run(against(odd + "/libquarnel.so", referenceTlbinf32(), "0:10"));
    EXPECT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    expectSanitised(loaded.out);
    EXPECT_NE(loaded.out.find("/odd" + replaced + replaced + "[32mEvery contract holds." +
                              replaced + "[0m" + replaced + replaced + replaced +
                              "/libquarnel.so\n"),
              std::string::npos)
        << loaded.out;
    EXPECT_EQ(loaded.out.find("\nEvery contract holds.\n"),
              loaded.out.size() - std::string("\nEvery contract holds.\n").size());

    const Finished json =
        run(against(odd + "/libquarnel.so", referenceTlbinf32(), "0:10", {"--json"}));
    EXPECT_EQ(json.status, 0);
    EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out;

    const Finished missing = run(against(odd + "/missing.so", referenceTlbinf32(), "0:10"));
    EXPECT_EQ(missing.status, 2) << missing.out << missing.err;
    expectSanitised(missing.out);
    expectSanitised(missing.err);
    EXPECT_NE(missing.err.find("cannot open shared object file"), std::string::npos) << missing.err;

    // A library needing one whose name holds the fake verdict: the loader's refusal quotes it.
    std::string library = contents(fixture("needs_placeholder", "libquarnel.so"));
    const std::string placeholder = "libquarnel_fixture_needed_placeholder.so";
    std::string name = fakeVerdict;
    name.resize(placeholder.size(), 'x');
    std::size_t at = library.find(placeholder);
    ASSERT_NE(at, std::string::npos);
    for (; at != std::string::npos; at = library.find(placeholder, at)) {
        library.replace(at, placeholder.size(), name);
    }
    const std::string needing = scratch / "libquarnel.so";
    std::ofstream(needing, std::ios::binary) << library;
    const Finished refused = run(against(needing, referenceTlbinf32(), "0:10"));
    EXPECT_EQ(refused.status, 2) << refused.out << refused.err;
    expectSanitised(refused.out);
    expectSanitised(refused.err);
    EXPECT_NE(refused.out.find("quarnel   not loaded: " + needing + "\n          " + replaced +
                               replaced + "[32mEvery contract holds." + replaced + "[0m" +
                               replaced + "xxxxxxxx: cannot open shared object file"),
              std::string::npos)
        << refused.out;
}

} // namespace
