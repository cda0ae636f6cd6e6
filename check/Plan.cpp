/*
 * Splits a check into numbered items and turns an item and a position within it back into the
 * exact call made there. Plan::of lays the items out in one sequence by kind: sweep, field, word,
 * extraField, everyLong. The other methods find an item's kind from its number and work from that,
 * so they change nothing and need only the plan built first. callAt rebuilds a call, while settle
 * and settleCall say what a stretch of positions adds to the counts, which Counts::addTo then puts
 * into the tallies.
 */
#include "Plan.h"

#include <utility>

namespace check {

namespace {

// How many positions below x of a sweep item have this stage.
constexpr std::uint64_t positionsBelow(std::uint64_t x, std::uint64_t stage) noexcept {
    // Whole Longs hold the stage once each, and the started one holds it if x is past it. With 10
    // stages, x = 23 and stage 2 give 2 + 1 = 3: positions 2, 12 and 22.
    return x / stagesPerLong + (x % stagesPerLong > stage ? 1 : 0);
}

// Rounds up, so a shorter last item takes the rest: 1025 Longs at 1024 per item make 2 items, and
// no Longs make none.
constexpr std::uint64_t itemsFor(std::uint64_t longs, std::uint64_t perItem) noexcept {
    return (longs + perItem - 1) / perItem;
}

} // namespace

// The two masks filter separately: a function may count as called without being compared, or the
// reverse. Compared calls are kept apart by share.
void Counts::addTo(Tally& tally, CompareTally& compare, const Called& called,
                   const Called& comparing) const noexcept {
    for (std::size_t f = 0; f < functionCount; ++f) {
        if (called[f]) {
            tally.calls[f] += calls[f];
        }
        if (comparing[f]) {
            compare.compared[index(share)][f] += compared[f];
        }
    }
}

Plan Plan::of(const Work& work) noexcept {
    Plan plan;
    plan.first = work.first;
    plan.longs = work.sweepCalls ? work.longs : 0;
    const std::uint64_t perJob = plan.longs / (std::uint64_t{work.jobs} * 32U) + 1;
    // About 32 items per job, within bounds: all 4294967296 Longs with 8 jobs give 16777217 per
    // item, cut to 4194304, hence 1024 items. The jobs must not be 0, as they divide.
    plan.sweepItemLongs = std::clamp<std::uint64_t>(perJob, 1024, std::uint64_t{1} << 22U);
    plan.sweepItems = itemsFor(plan.longs, plan.sweepItemLongs);
    plan.fieldItems = work.fieldChecked ? fieldLongs().size() : 0;
    plan.wordItems = work.wordsCompared ? 2 : 0;
    plan.extraFieldItems = work.fieldCompared ? work.parseLongs : 0;
    // Takes the Longs from the work, not from plan.longs, which is 0 when the sweep makes no
    // calls.
    plan.everyLongLongs = work.fieldCompared && work.parseLongsAll ? work.longs : 0;
    // A few milliseconds of work each, so that the queue is not what the workers wait on.
    plan.everyLongItemLongs = 4096;
    plan.everyLongItems = itemsFor(plan.everyLongLongs, plan.everyLongItemLongs);
    plan.items = plan.sweepItems + plan.fieldItems + plan.wordItems + plan.extraFieldItems +
                 plan.everyLongItems;
    return plan;
}

// Adds up the items of the kinds before this one, so the order in the array must match the values
// of ItemKind.
std::uint64_t Plan::firstOf(ItemKind kind) const noexcept {
    const std::array<std::uint64_t, 4> before = {sweepItems, fieldItems, wordItems,
                                                 extraFieldItems};
    std::uint64_t item = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(kind); ++k) {
        item += before[k];
    }
    return item;
}

ItemKind Plan::kindOf(std::uint64_t item) const noexcept {
    for (const ItemKind kind :
         {ItemKind::sweep, ItemKind::field, ItemKind::word, ItemKind::extraField}) {
        // A kind without items starts where the next one does and is passed over. With 3 sweep, 0
        // field and 2 word items, item 3 is a word item, since the extraField items start at 5.
        if (item < firstOf(static_cast<ItemKind>(static_cast<std::uint8_t>(kind) + 1))) {
            return kind;
        }
    }
    return ItemKind::everyLong;
}

std::uint64_t Plan::positionsOf(std::uint64_t item) const noexcept {
    switch (kindOf(item)) {
    case ItemKind::sweep:
        return sweepItemSize(item) * stagesPerLong;
    case ItemKind::field:
    case ItemKind::extraField:
        return fieldCallsPerLong;
    case ItemKind::word:
        return comparedWords;
    case ItemKind::everyLong:
        return everyLongItemSize(item) * everyLongPairs;
    }
    return 0;
}

// Works from the totals, and must stay equal to the sum of positionsOf over the items.
std::uint64_t Plan::positions() const noexcept {
    return longs * stagesPerLong + fieldItems * fieldCallsPerLong + wordItems * comparedWords +
           extraFieldItems * fieldCallsPerLong + everyLongLongs * everyLongPairs;
}

Share Plan::shareOf(std::uint64_t item) const noexcept {
    const ItemKind kind = kindOf(item);
    return kind == ItemKind::sweep || kind == ItemKind::everyLong ? Share::ofRange : Share::sampled;
}

bool Plan::checksContracts(std::uint64_t item) const noexcept {
    const ItemKind kind = kindOf(item);
    return kind == ItemKind::sweep || kind == ItemKind::field;
}

Function Plan::functionAt(std::uint64_t item, std::uint64_t at) const noexcept {
    switch (kindOf(item)) {
    case ItemKind::sweep:
        return functionOf(static_cast<Stage>(at % stagesPerLong));
    case ItemKind::word:
        return item == firstOf(ItemKind::word) ? Function::lobyte : Function::hibyte;
    default:
        return Function::ParseDword;
    }
}

std::int32_t Plan::fieldLong(std::uint64_t item) const noexcept {
    const std::uint64_t i = item - firstOf(ItemKind::field);
    // The word items lie between the two kinds, so an extraField item always has i at or beyond
    // fieldItems.
    return i < fieldItems ? fieldLongs()[static_cast<std::size_t>(i)]
                          : extraFieldLong(item - firstOf(ItemKind::extraField));
}

std::uint64_t Plan::longsBefore(std::uint64_t item) const noexcept {
    return (item - firstOf(ItemKind::everyLong)) * everyLongItemLongs;
}

std::uint64_t Plan::everyLongItemSize(std::uint64_t item) const noexcept {
    // The last item may be short: 5000 Longs make items of 4096 and 904. An item of another kind
    // would make the unsigned subtraction wrap.
    return std::min(everyLongItemLongs, everyLongLongs - longsBefore(item));
}

std::uint64_t Plan::orderOf(std::uint64_t item, std::uint64_t at) const noexcept {
    switch (kindOf(item)) {
    case ItemKind::sweep:
        return sweepOrderOf(item, at);
    case ItemKind::field:
        return (item - firstOf(ItemKind::field)) * fieldCallsPerLong + at;
    case ItemKind::extraField:
        // After the Longs of fieldLongs(), as the words' items do not count.
        return (fieldItems + item - firstOf(ItemKind::extraField)) * fieldCallsPerLong + at;
    case ItemKind::word:
        return at;
    case ItemKind::everyLong:
        return longsBefore(item) * everyLongPairs + at;
    }
    return at;
}

Call Plan::callAt(std::uint64_t item, std::uint64_t at,
                  std::array<std::uint32_t, 2> words) const noexcept {
    Call call;
    call.order = orderOf(item, at);
    switch (kindOf(item)) {
    case ItemKind::sweep:
        call.value = sweepLong(item, at / stagesPerLong);
        call.stage = static_cast<Stage>(at % stagesPerLong);
        call.arguments = argumentsOf(call.stage, call.value, words);
        break;
    case ItemKind::field:
    case ItemKind::extraField:
        call.value = fieldLong(item);
        call.arguments = fieldArguments(call.value, at);
        break;
    case ItemKind::word:
        call.value = comparedWord(at);
        call.arguments = {bits(call.value)};
        break;
    case ItemKind::everyLong:
        call.value = static_cast<std::int32_t>(
            first + static_cast<std::int64_t>(longsBefore(item) + at / everyLongPairs));
        call.arguments = everyLongArguments(call.value, at % everyLongPairs);
        break;
    }
    return call;
}

// Counts the positions from `from` up to but not including `to`, so adjoining stretches add up to
// the whole. Calls are counted only for sweep and field items, the kinds checksContracts names.
Counts Plan::settle(std::uint64_t item, std::uint64_t from, std::uint64_t to) const noexcept {
    Counts counts;
    counts.share = shareOf(item);
    counts.positions = to - from;
    auto& parseDword = counts.compared[index(Function::ParseDword)];
    switch (kindOf(item)) {
    case ItemKind::sweep:
        for (std::uint64_t stage = 0; stage < stagesPerLong; ++stage) {
            const Function function = functionOf(static_cast<Stage>(stage));
            // Functions called per word get no count here; callsDue treats them apart too.
            if (!calledPerWord(function)) {
                const std::uint64_t made = positionsBelow(to, stage) - positionsBelow(from, stage);
                counts.calls[index(function)] += made;
                counts.compared[index(function)] += made;
            }
        }
        break;
    case ItemKind::field:
        counts.calls[index(Function::ParseDword)] = to - from;
        parseDword = to - from;
        break;
    case ItemKind::extraField:
        // The Longs of fieldLongs() are compared in their own items already.
        parseDword = isFieldLong(fieldLong(item)) ? 0 : to - from;
        break;
    case ItemKind::word:
        counts.compared[index(functionAt(item, 0))] = to - from;
        break;
    case ItemKind::everyLong: {
        parseDword = to - from;
        // Less the pairs of the Longs of fieldLongs(), which are left out.
        const auto longsFirst = static_cast<std::int64_t>(longsBefore(item));
        for (const std::int32_t value : fieldLongs()) {
            const std::int64_t k = std::int64_t{value} - first - longsFirst;
            if (k < 0) {
                continue;
            }
            const std::uint64_t begin = static_cast<std::uint64_t>(k) * everyLongPairs;
            const std::uint64_t end = begin + everyLongPairs;
            // Takes off only the overlap with the stretch. With 100 pairs per Long and positions
            // 150 to 350, field Longs at k = 1 and k = 2 take off 50 and 100 of the 200. A Long
            // listed twice would be taken off twice.
            if (begin < to && end > from) {
                parseDword -= std::min(end, to) - std::max(begin, from);
            }
        }
        break;
    }
    }
    return counts;
}

// Splits one position between the builds: the current one gets the call and the position, the
// other the comparison, so that both together equal settle for that position.
Counts Plan::settleCall(std::uint64_t item, std::uint64_t at, Build build) const noexcept {
    Counts counts = settle(item, at, at + 1);
    if (build == Build::current) {
        counts.compared = {};
    } else {
        counts.calls = {};
        counts.positions = 0;
    }
    return counts;
}

std::uint64_t Plan::callsDue(Function function) const noexcept {
    if (function == Function::ParseDword) {
        return fieldItems * fieldCallsPerLong;
    }
    if (calledPerWord(function)) {
        return longs != 0 ? 1 : 0;
    }
    return longs * callsPerLong(function);
}

} // namespace check
