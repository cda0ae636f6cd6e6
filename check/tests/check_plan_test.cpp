// The sweep's plan: where each kind of work lies in the queue, and what a stretch of made
// positions counts for, which is the one place that calls and inputs compared are counted.
#include "Plan.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using check::Function;
using check::ItemKind;
using check::Share;

using PerFunction = std::array<std::uint64_t, check::functionCount>;

// Functions left out of the list stay at 0. The tests compare whole arrays, so they also fail when
// a count turns up for a function they did not name. A function listed twice keeps its last count,
// as counts are assigned and not added.
PerFunction perFunction(std::initializer_list<std::pair<Function, std::uint64_t>> counts) {
    PerFunction all{};
    for (const auto& [function, count] : counts) {
        all[check::index(function)] = count;
    }
    return all;
}

// A check of the Longs 0 to 100 held against earlier builds, with --parse-longs 2 and all: one
// item of the sweep, one per Long of fieldLongs(), lobyte's and hibyte's words, two extra Longs
// and one item of every Long.
check::Plan smallPlan() {
    check::Work work;
    work.first = 0;
    // A number of Longs, not the last one: 0 to 100 is 101 of them. Even with two jobs so few
    // Longs make a single item of the sweep, and the item numbers below rely on that.
    work.longs = 101;
    work.jobs = 2;
    work.sweepCalls = true;
    work.fieldChecked = true;
    work.wordsCompared = true;
    work.fieldCompared = true;
    work.parseLongs = 2;
    work.parseLongsAll = true;
    return check::Plan::of(work);
}

// Item 0 is the sweep, so the Longs of fieldLongs() are items 1 to `fields` inclusive, and this is
// both their number and the item of the last one. Each constant below is worked out from the one
// before, so they must stay in this order.
const std::uint64_t fields = check::fieldLongs().size();
const std::uint64_t words = 1 + fields; // lobyte's item, then hibyte's
const std::uint64_t extra = words + 2;  // the two extra Longs
const std::uint64_t everyLong = extra + 2;

TEST(Plan, LaysEachKindOfWorkOutAfterTheOneBefore) {
    struct Case {
        std::uint64_t item;
        ItemKind kind;
        std::uint64_t positions;
        Function at0; // the function called at its first position
    };
    // The first and last item of each kind, so that a boundary off by one shows. The sweep takes
    // 12 positions for a Long, a field item 256 starts by 256 lengths twice over, a word item
    // 65536 words twice over, and the last item 34 starts by 34 lengths, 1156, for a Long.
    const std::vector<Case> cases = {
        {0, ItemKind::sweep, 101 * 12, Function::Byte0},
        {1, ItemKind::field, 65536 * 2, Function::ParseDword},
        {fields, ItemKind::field, 65536 * 2, Function::ParseDword},
        {words, ItemKind::word, 0x20000, Function::lobyte},
        {words + 1, ItemKind::word, 0x20000, Function::hibyte},
        {extra, ItemKind::extraField, 65536 * 2, Function::ParseDword},
        {extra + 1, ItemKind::extraField, 65536 * 2, Function::ParseDword},
        {everyLong, ItemKind::everyLong, 101 * 34 * 34, Function::ParseDword},
    };
    const check::Plan plan = smallPlan();
    EXPECT_EQ(plan.items, everyLong + 1);
    std::uint64_t positions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(plan.kindOf(c.item), c.kind);
        EXPECT_EQ(plan.positionsOf(c.item), c.positions);
        EXPECT_EQ(plan.functionAt(c.item, 0), c.at0);
    }
    // The cases visit only the edges of each kind. This loop runs over every item and so ties
    // positions() to the sum of positionsOf(), whatever the size of fieldLongs().
    for (std::uint64_t item = 0; item < plan.items; ++item) {
        positions += plan.positionsOf(item);
    }
    EXPECT_EQ(plan.positions(), positions);
}

// A stretch is half open: `from` is in it and `to` is not, so 12 to 12 is empty. Calls are those
// that check a contract, compared are the inputs held against the earlier build, and a position
// may count for both, for one or for neither.
TEST(Plan, SettlesWhatAStretchOfPositionsStandsFor) {
    struct Case {
        const char* name;
        std::uint64_t item;
        std::uint64_t from;
        std::uint64_t to;
        PerFunction calls;
        PerFunction compared;
        // The sweep and the item of every Long, which both run through the Longs of the range,
        // settle as ofRange. Items whose size does not depend on the range settle as sampled.
        Share share;
    };
    // Only 8 of a Long's 12 positions count. The other four are calls of lobyte and hibyte, which
    // the sweep leaves uncounted. DwordFromBytes counts twice, for its clean call and its call
    // with garbage.
    const PerFunction oneLong = perFunction({{Function::Byte0, 1},
                                             {Function::Byte1, 1},
                                             {Function::Byte2, 1},
                                             {Function::Byte3, 1},
                                             {Function::DwordFromBytes, 2},
                                             {Function::loword, 1},
                                             {Function::hiword, 1}});
    const PerFunction allLongs = perFunction({{Function::Byte0, 101},
                                              {Function::Byte1, 101},
                                              {Function::Byte2, 101},
                                              {Function::Byte3, 101},
                                              {Function::DwordFromBytes, 202},
                                              {Function::loword, 101},
                                              {Function::hiword, 101}});
    // From the Long 0's garbage call of DwordFromBytes to the Long 1's Byte3.
    const PerFunction acrossTwoLongs = perFunction({{Function::Byte0, 1},
                                                    {Function::Byte1, 1},
                                                    {Function::Byte2, 1},
                                                    {Function::Byte3, 1},
                                                    {Function::DwordFromBytes, 1},
                                                    {Function::loword, 1},
                                                    {Function::hiword, 1}});
    const auto parseDword = [](std::uint64_t n) {
        return perFunction({{Function::ParseDword, n}});
    };
    // In the last item 8 of the 101 Longs count for nothing, which leaves 93 * 1156 = 107508
    // inputs. The stretch from 2412 to 3518 shows it at a border: its 1056 positions in the Long 2
    // count for nothing, its 50 in the Long 3 all count.
    const std::vector<Case> cases = {
        {"one Long of the sweep", 0, 0, 12, oneLong, oneLong, Share::ofRange},
        {"the sweep across two Longs", 0, 5, 16, acrossTwoLongs, acrossTwoLongs, Share::ofRange},
        // Called once per word, and compared in their own items.
        {"lobyte and hibyte of a low word", 0, 7, 9, {}, {}, Share::ofRange},
        {"the whole sweep", 0, 0, 101 * 12, allLongs, allLongs, Share::ofRange},
        {"nothing", 0, 12, 12, {}, {}, Share::ofRange},
        {"a Long of fieldLongs()", 1, 0, 131072, parseDword(131072), parseDword(131072),
         Share::sampled},
        {"part of a Long of fieldLongs()", fields, 100, 200, parseDword(100), parseDword(100),
         Share::sampled},
        {"words of lobyte",
         words,
         10,
         20,
         {},
         perFunction({{Function::lobyte, 10}}),
         Share::sampled},
        {"every word of hibyte",
         words + 1,
         0,
         0x20000,
         {},
         perFunction({{Function::hibyte, 0x20000}}),
         Share::sampled},
        {"an extra Long", extra, 0, 5, {}, parseDword(5), Share::sampled},
        // 0, 1, 2, 4, 8, 16, 32 and 64 get every start and length in their own items.
        {"every Long", everyLong, 0, 101 * 1156, {}, parseDword(93 * 1156), Share::ofRange},
        {"from within the Long 2 into the Long 3",
         everyLong,
         2 * 1156 + 100,
         3 * 1156 + 50,
         {},
         parseDword(50),
         Share::ofRange},
    };
    const check::Plan plan = smallPlan();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const check::Counts counts = plan.settle(c.item, c.from, c.to);
        EXPECT_EQ(counts.calls, c.calls);
        EXPECT_EQ(counts.compared, c.compared);
        EXPECT_EQ(counts.share, c.share);
        // Positions measure the work done, so they are counted even where no call or input is, as
        // for lobyte in the sweep.
        EXPECT_EQ(counts.positions, c.to - c.from);
    }
}

TEST(Plan, EachBuildsCallAtAPositionStandsForItsOwnShare) {
    // The checked build's call is a call where a contract is checked, and the position made;
    // the earlier build's makes the input compared.
    struct Case {
        const char* name;
        std::uint64_t item;
        std::uint64_t at;
        check::Build build;
        PerFunction calls;
        PerFunction compared;
        std::uint64_t positions;
    };
    const auto one = [](Function function) { return perFunction({{function, 1}}); };
    // The counts of the two builds at one position add up to what settle() gives for that position
    // alone. At position 4 of the sweep the checked build brings the call and the position, the
    // earlier build the input compared. Were both to bring the position, it would be counted
    // twice.
    const std::vector<Case> cases = {
        {"DwordFromBytes, checked",
         0,
         4,
         check::Build::current,
         one(Function::DwordFromBytes),
         {},
         1},
        {"DwordFromBytes, earlier",
         0,
         4,
         check::Build::earlier,
         {},
         one(Function::DwordFromBytes),
         0},
        {"lobyte in the sweep, earlier", 0, 7, check::Build::earlier, {}, {}, 0},
        {"a word of lobyte, checked", words, 3, check::Build::current, {}, {}, 1},
        {"a word of lobyte, earlier",
         words,
         3,
         check::Build::earlier,
         {},
         one(Function::lobyte),
         0},
        {"ParseDword on fieldLongs(), checked",
         1,
         9,
         check::Build::current,
         one(Function::ParseDword),
         {},
         1},
    };
    const check::Plan plan = smallPlan();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const check::Counts counts = plan.settleCall(c.item, c.at, c.build);
        EXPECT_EQ(counts.calls, c.calls);
        EXPECT_EQ(counts.compared, c.compared);
        EXPECT_EQ(counts.positions, c.positions);
    }
}

} // namespace
