// The records of the JSON report read back as they were written, as --merge reads them, and the
// names the reports give each value read back as that value.
#include "JsonRecords.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using check::Ending;
using check::Function;

// Through the text, as a report goes from one machine to another.
check::ReadJson reread(const check::Json& written) {
    // Dumping to text and parsing again puts number formatting and string escapes under test too,
    // which handing over the value in memory would not.
    return check::ReadJson::parse(written.dump());
}

// The fields hold distinct values, so that a reader that mixes two of them up is noticed. The
// order is 12 times 2^32 plus 7: cut to 32 bits it would read back as 7. The value is negative,
// and two of the arguments lie above the largest signed 32-bit number.
check::Call someCall() {
    check::Call call;
    call.order = 51539607552 + 7; // beyond 32 bits
    call.value = -564512345;
    call.arguments = {0xDE5A9CA7U, 0x1FFU, 0xFFFFFF00U, 42};
    call.stage = check::Stage::lowWordHighByte;
    return call;
}

// Compares field by field, so that a failed test names the field that was lost. A field added to
// the call needs a line here, or its loss goes unnoticed.
void expectSameCall(const check::Call& read, const check::Call& written) {
    EXPECT_EQ(read.order, written.order);
    EXPECT_EQ(read.value, written.value);
    EXPECT_EQ(read.arguments, written.arguments);
    EXPECT_EQ(read.stage, written.stage);
}

// The failure is also passed as the call it is built on, which covers the order, value, arguments
// and stage. `first` is compared even where a test leaves it at its default, so the reader must
// restore that default.
void expectSameFailure(const check::Failure& read, const check::Failure& written) {
    expectSameCall(read, written);
    EXPECT_EQ(read.expected, written.expected);
    EXPECT_EQ(read.got, written.got);
    EXPECT_EQ(read.status, written.status);
    EXPECT_EQ(read.outcome, written.outcome);
    EXPECT_EQ(read.first, written.first);
}

// `expected` and `got` matter for calls that returned a wrong answer, `status` for those that did
// not return; the cases leave the other side at 0.
struct FailureCase {
    const char* name;
    Function function;
    Ending outcome;
    std::uint32_t expected;
    std::uint32_t got;
    std::int32_t status;
};

// The second case needs all 32 bits read as unsigned: 0x80000000 is 2147483648 and must not come
// back as a negative number. The last three cases each pair a different ending with its own
// status, so neither can be derived from the other.
TEST(JsonRecords, AFailureReadsBackAsItWasWritten) {
    const std::vector<FailureCase> cases = {
        {"a wrong Byte", Function::hibyte, Ending::wrong, 0xA5, 0x5A, 0},
        {"a wrong Long", Function::DwordFromBytes, Ending::wrong, 0x80000000U, 0xFFFFFFFFU, 0},
        {"garbage counted", Function::ParseDword, Ending::garbageCounted, 7, 0x7FFFFFFFU, 0},
        {"a crash", Function::Byte2, Ending::crashed, 0, 0, 11},
        {"a hang", Function::loword, Ending::hung, 0, 0, 5000},
        {"an exit", Function::lobyte, Ending::ended, 0, 0, 3},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        check::Failure failure{someCall()};
        failure.outcome = c.outcome;
        failure.expected = c.expected;
        failure.got = c.got;
        failure.status = c.status;
        // The function is given to the writer alone; the reader has to restore the failure from
        // the record without it.
        const check::ReadJson json = reread(check::jsonFailure(c.function, failure));
        expectSameFailure(check::failureFrom(check::JsonObject(json, "it")), failure);
    }
}

// Such a failure has two endings: `outcome` says that it vanished, and `first` how the call ended
// before that. The status belongs to the first ending, so all three must survive the trip
// together.
TEST(JsonRecords, ACallThatDidNotReturnOnceReadsBackAsItEndedTheFirstTime) {
    for (const auto& [first, status] : {std::pair{Ending::crashed, 6}, std::pair{Ending::hung, 100},
                                        std::pair{Ending::ended, 70}}) {
        SCOPED_TRACE(std::string(check::endingName(first)));
        check::Failure failure{someCall()};
        failure.outcome = Ending::vanished;
        failure.first = first;
        failure.status = status;
        const check::ReadJson json = reread(check::jsonNotRepeated(failure));
        expectSameFailure(check::notRepeatedFrom(check::JsonObject(json, "it")), failure);
    }
}

// The two answers of a case always differ, so a reader that took one build's answer for both would
// fail.
TEST(JsonRecords, ADifferenceReadsBackWithBothAnswers) {
    struct Case {
        const char* name;
        Function function;
        check::Answer current;
        check::Answer earlier;
    };
    // The two Longs share their low 16 bits: 0xFFFF8001 is -32767 as a signed Long, 0x8001 is
    // 32769. A record that kept only the low word would make them equal and lose the difference.
    const std::vector<Case> cases = {
        {"two Bytes", Function::Byte3, {0x17, 0, Ending::returned}, {0xE8, 0, Ending::returned}},
        {"two Longs",
         Function::hiword,
         {0xFFFF8001U, 0, Ending::returned},
         {0x8001, 0, Ending::returned}},
        {"a crash and a hang",
         Function::ParseDword,
         {0, 11, Ending::crashed},
         {0, 2500, Ending::hung}},
        {"an exit and an answer",
         Function::lobyte,
         {0, 1, Ending::ended},
         {0x34, 0, Ending::returned}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check::Difference difference;
        difference.call = someCall();
        // The difference has an order of its own beside that of its call; they are set equal here,
        // and both are checked after reading.
        difference.order = difference.call.order;
        // The current build's answer comes first and the earlier one's second; the loop below
        // relies on the same positions in what was read.
        difference.answers = {c.current, c.earlier};
        const check::ReadJson json = reread(check::jsonDifference(c.function, difference));
        const check::Difference read = check::differenceFrom(check::JsonObject(json, "it"));
        EXPECT_EQ(read.order, difference.order);
        expectSameCall(read.call, difference.call);
        for (std::size_t build = 0; build < check::buildCount; ++build) {
            // Adds the build's index to a failed check, as both builds go through the same lines.
            SCOPED_TRACE(build);
            EXPECT_EQ(read.answers[build].value, difference.answers[build].value);
            EXPECT_EQ(read.answers[build].status, difference.answers[build].status);
            EXPECT_EQ(read.answers[build].reply, difference.answers[build].reply);
        }
    }
}

TEST(JsonRecords, AFieldDifferenceAndRunsOfWordsReadBack) {
    // From bit 28 up, -1 has four bits left, all ones, which gives 15 even for a length of 255.
    // The other answer, 0xFFFFFFFF, needs the full unsigned range.
    const check::FieldDifference field{9, -1, 28, 255, 15, 0xFFFFFFFFU};
    const check::ReadJson fieldJson = reread(check::jsonFieldDifference(field));
    // The order is handed to the reader as an argument, so this 9 must match the one in `field`.
    const check::FieldDifference read =
        check::fieldDifferenceFrom(check::JsonObject(fieldJson, "it"), 9);
    EXPECT_EQ(read.order, field.order);
    EXPECT_EQ(read.value, field.value);
    EXPECT_EQ(read.start, field.start);
    EXPECT_EQ(read.length, field.length);
    EXPECT_EQ(read.ours, field.ours);
    EXPECT_EQ(read.library, field.library);

    // Two runs start and end on the same word, the gap between the first two is the single word 1,
    // and 0x1FFFF does not fit in 16 bits.
    const check::WordRuns runs = {{0, 0}, {2, 0xFFFF}, {0x1FFFF, 0x1FFFF}};
    check::Json row = check::Json::object();
    // The runs are put under a key of an object because `runsFrom` looks them up by name.
    row["words"] = check::jsonRuns(runs);
    const check::ReadJson rowJson = reread(row);
    EXPECT_EQ(check::runsFrom(check::JsonObject(rowJson, "it"), "words"), runs);
}

TEST(JsonRecords, ALibraryReadsBackWithHowItsUnloadEnded) {
    struct Case {
        Ending unload;
        std::int32_t status;
        double seconds;
    };
    // The hang carries seconds and no status, the crash and the exit a status and no seconds, so
    // each detail has to come back with its own ending.
    for (const Case& c : {Case{Ending::returned, 0, 0.0}, Case{Ending::hung, 0, 2.5},
                          Case{Ending::crashed, 11, 0.0}, Case{Ending::ended, 4, 0.0}}) {
        SCOPED_TRACE(std::string(check::endingName(c.unload)));
        check::LibraryReport library;
        library.fileName = "libTLBINF32.so";
        library.loaded = true;
        // The two escaped bytes are one UTF-8 letter, which checks that a path beyond ASCII
        // survives. A hex escape takes in every hex digit after it; the `i` that follows is none
        // and so ends it.
        library.path = "/opt/b\xC3\xBCild/libTLBINF32.so";
        library.sha256 = std::string(64, 'c');
        // Only two functions are marked present; the whole array is compared below, so the others
        // must come back as absent.
        library.present[check::index(Function::loword)] = true;
        library.present[check::index(Function::hibyte)] = true;
        library.notes = {"lobyte is exported only as data"};
        library.unloadFailure = c.unload;
        library.unloadStatus = c.status;
        library.unloadSeconds = c.seconds;
        const check::ReadJson json = reread(check::jsonLibrary(library, check::Library::tlbinf32));
        const check::LibraryReport read =
            check::libraryFrom(check::JsonObject(json, "it"), check::Library::tlbinf32);
        EXPECT_EQ(read.fileName, library.fileName);
        EXPECT_EQ(read.loaded, library.loaded);
        EXPECT_EQ(read.path, library.path);
        EXPECT_EQ(read.sha256, library.sha256);
        EXPECT_EQ(read.present, library.present);
        EXPECT_EQ(read.notes, library.notes);
        EXPECT_EQ(read.unloadFailure, library.unloadFailure);
        EXPECT_EQ(read.unloadStatus, library.unloadStatus);
        // Exact comparison of doubles works here because 0.0 and 2.5 have exact binary forms and
        // must survive the text unchanged.
        EXPECT_EQ(read.unloadSeconds, library.unloadSeconds);
    }
}

// Each table gives every value a name of its own, so that what a report writes reads back as
// that value and no other.
template <typename Enum, std::size_t N>
void expectEachNameReadsBack(const std::array<check::Named<Enum>, N>& names) {
    for (const check::Named<Enum>& named : names) {
        SCOPED_TRACE(std::string(named.name));
        EXPECT_FALSE(named.name.empty());
        // If two values shared a name, looking it up could give only one of them, and the check
        // would fail for the other.
        EXPECT_EQ(check::valueIn(names, check::nameIn(names, named.value)), named.value);
    }
    // An unknown name must give no value at all, not a default that would pass for a real one.
    EXPECT_FALSE(check::valueIn(names, "none of them").has_value());
}

// The enum and the table's size are deduced at each call, so a further table of names needs only
// one more line here.
TEST(Names, EachNameReadsBackAsItsValue) {
    expectEachNameReadsBack(check::functionNames);
    expectEachNameReadsBack(check::libraryNames);
    expectEachNameReadsBack(check::endingNames);
    expectEachNameReadsBack(check::shareNames);
}

} // namespace
