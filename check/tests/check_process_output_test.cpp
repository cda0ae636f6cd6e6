// quarnel-check's output: the progress bar on a terminal only, and a JSON document that any
// strict reader takes.
#include "ProcessTestSupport.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace {

using namespace processtest;

TEST(Output, AProgressBarOnlyOnATerminal) {
    const auto arguments = against(referenceQuarnel(), referenceTlbinf32(), "0:40000000");
    const Finished terminal = runOnTerminal(arguments);
    EXPECT_EQ(terminal.status, 0) << terminal.out;
    EXPECT_NE(terminal.out.find("\r["), std::string::npos) << terminal.out;
    // The bar is wiped before the report, which starts on a clean line.
    EXPECT_NE(terminal.out.find("\r\033[Kquarnel   "), std::string::npos) << terminal.out;

    const Finished piped = run(arguments);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out.find('\r'), std::string::npos);
    EXPECT_EQ(piped.out.find('\033'), std::string::npos);
    EXPECT_EQ(piped.err, "");
}

TEST(Output, TheBarGoesToStandardErrorWhateverStandardOutputIs) {
    const auto arguments =
        against(referenceQuarnel(), referenceTlbinf32(), "0:40000000", {"--json"});
    const Finished result = runWithTerminalError(arguments, {{"TERM", "xterm"}});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.err.find("\r["), std::string::npos) << result.err;
    // The time left, once the pace is known; and the bar wiped at the end.
    EXPECT_TRUE(std::regex_search(result.err, std::regex("%  [0-9]+ s, about [0-9]+ s left")))
        << result.err;
    EXPECT_TRUE(result.err.ends_with("\r\033[K")) << result.err;
    // The JSON document has nothing of it.
    EXPECT_EQ(result.out.find_first_of("\r\033"), std::string::npos);
    EXPECT_TRUE(nlohmann::json::parse(result.out)["holds"].get<bool>());
}

TEST(Output, NoBarWhenTheTerminalCannotDrawOneOrNoneIsWanted) {
    const auto arguments = against(referenceQuarnel(), referenceTlbinf32(), "0:4000000");
    const Finished dumb = runWithTerminalError(arguments, {{"TERM", "dumb"}});
    EXPECT_EQ(dumb.status, 0) << dumb.out << dumb.err;
    EXPECT_EQ(dumb.err, "");

    auto quiet = arguments;
    quiet.push_back("--no-progress");
    const Finished unwanted = runWithTerminalError(quiet, {{"TERM", "xterm"}});
    EXPECT_EQ(unwanted.status, 0) << unwanted.out << unwanted.err;
    EXPECT_EQ(unwanted.err, "");
}

TEST(Output, AnInterruptedSweepEndsTheBarsLine) {
    const Finished result = runWithTerminalError(
        against(referenceQuarnel(), referenceTlbinf32(), "-2147483648:2147483647"),
        {{"TERM", "xterm"}}, SIGINT);
    EXPECT_EQ(result.status, 128 + SIGINT) << result.out << result.err;
    ASSERT_NE(result.err.find("\r["), std::string::npos) << result.err;
    // The terminal turns the newline into "\r\n".
    EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
    EXPECT_EQ(result.out, "");
}

// As under nohup: the bar's handler must not take over a hang-up the checker was started to
// ignore. The checker inherits the ignored signal from this process.
TEST(Output, AHangUpIgnoredAtTheStartStaysIgnoredWhileTheBarIsDrawn) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    const Finished result = runWithTerminalError(
        against(referenceQuarnel(), referenceTlbinf32(), "0:40000000", {"--json"}),
        {{"TERM", "xterm"}}, SIGHUP);
    sigaction(SIGHUP, &before, nullptr);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    ASSERT_GT(result.signalledAt, 0U) << result.err;
    // It went on drawing, and ended as a finished sweep does.
    EXPECT_NE(result.err.find("\r[", result.signalledAt), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with("\r\033[K")) << result.err;
}

TEST(Output, TheJsonDocumentIsValidUtf8WhateverBytesAPathHolds) {
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // Bytes that are no UTF-8, and a newline and an escape sequence, in the folders' names.
    const std::string invalid = folder / "q\xFF\xFE";
    const std::string controls = folder / "t\n\x1B[31m";
    ASSERT_TRUE(std::filesystem::create_directory(invalid));
    ASSERT_TRUE(std::filesystem::create_directory(controls));
    std::filesystem::copy_file(referenceQuarnel(), invalid + "/libquarnel.so");
    std::filesystem::copy_file(referenceTlbinf32(), controls + "/libTLBINF32.so");
    const std::string replaced = folder / "q\uFFFD\uFFFD";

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
    EXPECT_EQ(document["format"], 2);
    // The tool comes first, so that a reader knows what it has before reading on.
    EXPECT_TRUE(result.out.starts_with("{\n  \"tool\": \"quarnel-check\",")) << result.out;
}

} // namespace
