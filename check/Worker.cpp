#include "Worker.h"

#include <array>
#include <utility>

namespace check {

namespace {

constexpr std::uint32_t lowByteOf(std::uint32_t raw) noexcept {
    return raw & 0xFFU;
}

std::uint32_t makeCall(const Bindings& bindings, Function function,
                       const std::array<std::uint32_t, 4>& a) noexcept {
    const auto asLong = [](std::uint32_t raw) { return static_cast<std::int32_t>(raw); };
    switch (function) {
    case Function::Byte0:
    case Function::Byte1:
    case Function::Byte2:
    case Function::Byte3:
        return bindings.byte[index(function)](asLong(a[0]));
    case Function::DwordFromBytes:
        return bits(bindings.dwordFromBytes(a[0], a[1], a[2], a[3]));
    case Function::ParseDword:
        return bits(bindings.parseDword(asLong(a[0]), a[1], a[2]));
    case Function::loword:
        return bits(bindings.loword(asLong(a[0])));
    case Function::hiword:
        return bits(bindings.hiword(asLong(a[0])));
    case Function::lobyte:
        return bindings.lobyte(asLong(a[0]));
    case Function::hibyte:
        return bindings.hibyte(asLong(a[0]));
    }
    return 0;
}

class Sweeper {
public:
    Sweeper(Board& board, Slot& slot, const Bindings& bindings, const Bindings& earlier,
            const Locating& locating) noexcept
        : board_(board), slot_(slot), tally_(slot.tally), compareTally_(slot.compare),
          bindings_(bindings), earlier_(earlier), called_(calledFunctions(bindings)),
          compared_(comparedFunctions(bindings, earlier)), locating_(locating) {}

    // Makes the calls of an item from where `start` says, to the item's end.
    void checkItem(const Resume& start) noexcept {
        const std::uint64_t item = start.item;
        slot_.item.store(item, std::memory_order_relaxed);
        slot_.segmentStart.store(start.at, std::memory_order_relaxed);
        if (start.earlierFirst) {
            earlierOnly(item, start.at - 1, start.current);
        }
        const std::uint64_t end = plan().positionsOf(item);
        switch (plan().kindOf(item)) {
        case ItemKind::sweep:
            if (start.locate) {
                locateLong(item, start.at / stagesPerLong);
                forgetFirstTry(item, start.at);
                slot_.located.store(true, std::memory_order_release);
            }
            if (comparing_) {
                sweep<true>(item, start.at);
            } else {
                sweep<false>(item, start.at);
            }
            break;
        case ItemKind::field:
        case ItemKind::extraField:
            field(item, start.at);
            break;
        case ItemKind::word:
            words(item, start.at);
            break;
        case ItemKind::everyLong:
            everyLong(item, start.at);
            break;
        }
        settled(plan().settle(item, start.at, end));
    }

private:
    const Plan& plan() const noexcept { return board_.plan; }

    // Counts what made positions stand for: the calls, the inputs compared, the progress.
    void settled(const Counts& counts) noexcept {
        counts.addTo(tally_, compareTally_, called_, compared_);
        board_.positionsDone.fetch_add(counts.positions, std::memory_order_relaxed);
    }

    template <bool Comparing> void sweep(std::uint64_t item, std::uint64_t startAt) noexcept {
        const std::uint64_t size = plan().sweepItemSize(item);
        const std::uint64_t orderBase = plan().sweepOrderOf(item, 0);
        std::uint64_t k = startAt / stagesPerLong;
        if (startAt % stagesPerLong != 0) {
            checkLong<true, Comparing>(plan().sweepLong(item, k), k * stagesPerLong, orderBase,
                                       static_cast<unsigned>(startAt % stagesPerLong));
            ++k;
        }
        std::int32_t value = plan().sweepLong(item, k);
        for (; k < size; ++k) {
            checkLong<false, Comparing>(value, k * stagesPerLong, orderBase, 0);
            value = static_cast<std::int32_t>(bits(value) + 1U);
        }
    }

    // The earlier build's call at a position whose call of the current build did not return.
    void earlierOnly(std::uint64_t item, std::uint64_t at, Answer current) noexcept {
        const Function function = plan().functionAt(item, at);
        if (!compared_[index(function)]) {
            return;
        }
        const Call call = plan().callAt(item, at, slot_.givenWords());
        // Counted now, as the positions before this worker's are: whether or not it returns.
        settled(plan().settleCall(item, at, Build::earlier));
        slot_.at.store(at | earlierCall, std::memory_order_relaxed);
        Difference difference;
        difference.order = call.order;
        difference.call = call;
        difference.answers[0] = current;
        difference.answers[1].value =
            keptOf(function, makeCall(earlier_, function, call.arguments));
        compareTally_.differences[index(plan().shareOf(item))][index(function)].add(difference);
    }

    // Both builds' call at a marked position, held against each other; the current build's is
    // made first, and a crash in either is found from the mark.
    [[gnu::always_inline]] void comparedCall(std::uint64_t item, std::uint64_t at,
                                             std::uint64_t order, Function function,
                                             const std::array<std::uint32_t, 4>& arguments,
                                             Share share) noexcept {
        slot_.at.store(at, std::memory_order_relaxed);
        const std::uint32_t current = keptOf(function, makeCall(bindings_, function, arguments));
        slot_.currentAnswer.store(current, std::memory_order_relaxed);
        slot_.at.store(at | earlierCall, std::memory_order_relaxed);
        const std::uint32_t earlier = keptOf(function, makeCall(earlier_, function, arguments));
        if (current != earlier) [[unlikely]] {
            differed(plan().callAt(item, at, slot_.givenWords()), order, function, share, current,
                     earlier);
        }
    }

    [[gnu::cold, gnu::noinline]] void differed(const Call& call, std::uint64_t order,
                                               Function function, Share share,
                                               std::uint32_t current,
                                               std::uint32_t earlier) noexcept {
        Difference difference;
        difference.order = order;
        difference.call = call;
        difference.call.order = order;
        difference.answers[0].value = current;
        difference.answers[1].value = earlier;
        compareTally_.differences[index(share)][index(function)].add(difference);
        if (share == Share::ofRange) {
            compareTally_.latest[index(function)].note(order);
        }
    }

    // lobyte or hibyte of every word, in both builds.
    void words(std::uint64_t item, std::uint64_t startAt) noexcept {
        const Function function = plan().functionAt(item, 0);
        if (!compared_[index(function)]) {
            return;
        }
        for (std::uint64_t at = startAt; at < comparedWords; ++at) {
            comparedCall(item, at, at, function, {bits(comparedWord(at))}, Share::sampled);
        }
    }

    // ParseDword of every Long of the item with the fields that a 32-bit Long can hold; the
    // Longs of fieldLongs() are left out, as they get every start and length already.
    void everyLong(std::uint64_t item, std::uint64_t startAt) noexcept {
        if (!compared_[index(Function::ParseDword)]) {
            return;
        }
        const std::uint64_t longsBefore = plan().longsBefore(item);
        const std::uint64_t size = plan().everyLongItemSize(item);
        const std::uint64_t orderBase = plan().orderOf(item, 0);
        for (std::uint64_t k = startAt / everyLongPairs; k < size; ++k) {
            const auto value = static_cast<std::int32_t>(
                plan().first + static_cast<std::int64_t>(longsBefore + k));
            if (isFieldLong(value)) [[unlikely]] {
                continue;
            }
            const std::uint64_t from = k == startAt / everyLongPairs ? startAt % everyLongPairs : 0;
            for (std::uint64_t pair = from; pair < everyLongPairs; ++pair) {
                const std::uint64_t at = k * everyLongPairs + pair;
                comparedCall(item, at, orderBase + at, Function::ParseDword,
                             everyLongArguments(value, pair), Share::ofRange);
            }
        }
    }

    // The calls of one Long that the sweep makes at every Long, each marked, their results
    // unused: one of them did not return for the worker this one replaces. They are the calls
    // that worker made, even of a function no longer called since.
    void locateLong(std::uint64_t item, std::uint64_t k) noexcept {
        const std::int32_t value = plan().sweepLong(item, k);
        const std::uint64_t at = k * stagesPerLong;
        const std::array<std::uint32_t, 2> words = {lowWordOf(value), highWordOf(value)};
        const Called called = calledFunctions(locating_.current);
        const Called compared = comparedFunctions(locating_.current, locating_.earlier);
        for (std::uint64_t s = 0; s < stagesPerLong; ++s) {
            const auto stage = static_cast<Stage>(s);
            const Function function = functionOf(stage);
            if (!called[index(function)]) {
                continue;
            }
            const std::array<std::uint32_t, 4> arguments = argumentsOf(stage, value, words);
            slot_.at.store(at + s, std::memory_order_relaxed);
            const std::uint32_t current = makeCall(locating_.current, function, arguments);
            if (compared[index(function)] && !calledPerWord(function)) {
                slot_.currentAnswer.store(keptOf(function, current), std::memory_order_relaxed);
                slot_.at.store((at + s) | earlierCall, std::memory_order_relaxed);
                static_cast<void>(makeCall(locating_.earlier, function, arguments));
            }
        }
    }

    // Every call of the Long being located returned: it is checked again from its start, so
    // what the worker this one replaces found in it before it ended is taken back. lobyte and
    // hibyte are not called again for a word already checked, so theirs stays.
    void forgetFirstTry(std::uint64_t item, std::uint64_t at) noexcept {
        const std::uint64_t from = plan().sweepOrderOf(item, at);
        for (std::size_t f = 0; f < functionCount; ++f) {
            const auto function = static_cast<Function>(f);
            if (called_[f] && !calledPerWord(function) && function != Function::ParseDword) {
                tally_.latest[f].forget(tally_.failures[f], from, from + stagesPerLong);
                compareTally_.latest[f].forget(compareTally_.differences[index(Share::ofRange)][f],
                                               from, from + stagesPerLong);
            }
        }
    }

    // The calls being made for one Long. A resumed Long, which starts at the stage after the one
    // that never returned, marks each call; any other marks only the Long, and the calls of
    // lobyte and hibyte, which are not made at every Long.
    template <bool Resumed, bool Comparing> struct LongCalls {
        Sweeper& sweeper;
        std::int32_t value;
        std::uint64_t at;
        std::uint64_t orderBase;
        unsigned fromStage;

        [[gnu::always_inline]] bool due(Stage stage) const noexcept {
            if constexpr (Resumed) {
                return static_cast<unsigned>(stage) >= fromStage;
            } else {
                static_cast<void>(stage);
                return true;
            }
        }

        [[gnu::always_inline]] void begin(Stage stage) noexcept {
            if constexpr (Resumed) {
                mark(stage);
            }
        }

        [[gnu::always_inline]] void mark(Stage stage) noexcept {
            sweeper.slot_.at.store(at + static_cast<std::uint64_t>(stage),
                                   std::memory_order_relaxed);
        }

        [[gnu::always_inline]] void markLong() noexcept {
            sweeper.slot_.at.store(at | somewhereInLong, std::memory_order_relaxed);
        }

        // Everything is passed on by value, so that this object never leaves the registers.
        [[gnu::always_inline]] void fail(Stage stage, std::array<std::uint32_t, 4> arguments,
                                         std::uint32_t expected, std::uint32_t got,
                                         Ending outcome = Ending::wrong) noexcept {
            sweeper.failed(value, orderBase + at + static_cast<std::uint64_t>(stage), stage,
                           arguments, expected, got, outcome);
        }
    };

    [[gnu::cold, gnu::noinline]] void failed(std::int32_t value, std::uint64_t order, Stage stage,
                                             std::array<std::uint32_t, 4> arguments,
                                             std::uint32_t expected, std::uint32_t got,
                                             Ending outcome) noexcept {
        Failure failure;
        failure.order = order;
        failure.value = value;
        failure.arguments = arguments;
        failure.expected = expected;
        failure.got = got;
        failure.stage = stage;
        failure.outcome = outcome;
        tally_.failures[index(functionOf(stage))].add(failure);
        tally_.latest[index(functionOf(stage))].note(order);
    }

    // All the calls for one Long, stage by stage. Everything here is inlined: on this path a
    // call of our own would cost as much as the call into the library.
    template <bool Resumed, bool Comparing>
    [[gnu::always_inline]] void checkLong(std::int32_t value, std::uint64_t at,
                                          std::uint64_t orderBase, unsigned fromStage) noexcept {
        LongCalls<Resumed, Comparing> call{*this, value, at, orderBase, fromStage};
        if constexpr (!Resumed) {
            call.markLong();
        }
        std::array<std::uint32_t, 2> words{}; // as loword and hiword returned them
        allStages(call, words, std::make_index_sequence<stagesPerLong>{});
    }

    template <typename C, std::size_t... stages>
    [[gnu::always_inline]] void allStages(C& call, std::array<std::uint32_t, 2>& words,
                                          std::index_sequence<stages...>) noexcept {
        (stageCall<static_cast<Stage>(stages)>(call, words), ...);
    }

    template <Stage stage, bool Resumed, bool Comparing>
    [[gnu::always_inline]] void stageCall(LongCalls<Resumed, Comparing>& call,
                                          std::array<std::uint32_t, 2>& words) noexcept {
        constexpr Function function = functionOf(stage);
        if constexpr (function == Function::DwordFromBytes) {
            reassemblyCall<stage>(call);
        } else if constexpr (function == Function::loword) {
            words[0] = word<stage>(call, bindings_.loword, lowWordOf(call.value));
        } else if constexpr (function == Function::hiword) {
            words[1] = word<stage>(call, bindings_.hiword, highWordOf(call.value));
        } else if constexpr (calledPerWord(function)) {
            constexpr std::size_t which = argumentOf(stage) == Argument::lowWord ? 0 : 1;
            const std::uint32_t ofWord = words[which];
            if constexpr (function == Function::lobyte) {
                wordByte<stage>(call, bindings_.lobyte, board_.byteRight[0], ofWord,
                                byteOfWord(function, ofWord));
            } else {
                wordByte<stage>(call, bindings_.hibyte, board_.byteRight[1], ofWord,
                                byteOfWord(function, ofWord));
            }
        } else {
            static_assert(index(function) < 4, "a stage of a function the sweep does not call");
            byteCall<stage>(call, bindings_.byte[index(function)]);
        }
    }

    // The earlier build's call of a stage, with the current build's answer `got`.
    template <Stage stage, bool Resumed, bool Comparing>
    [[gnu::always_inline]] void compareStage(LongCalls<Resumed, Comparing>& call,
                                             const std::array<std::uint32_t, 4>& arguments,
                                             std::uint32_t got) noexcept {
        if constexpr (Comparing) {
            constexpr Function function = functionOf(stage);
            if (!compared_[index(function)]) [[unlikely]] {
                return;
            }
            const std::uint64_t at = call.at + static_cast<std::uint64_t>(stage);
            const std::uint32_t current = keptOf(function, got);
            if constexpr (Resumed) {
                slot_.currentAnswer.store(current, std::memory_order_relaxed);
                slot_.at.store(at | earlierCall, std::memory_order_relaxed);
            }
            const std::uint32_t earlier = keptOf(function, makeCall(earlier_, function, arguments));
            if (earlier != current) [[unlikely]] {
                Call made;
                made.value = call.value;
                made.arguments = arguments;
                made.stage = stage;
                differed(made, call.orderBase + at, function, Share::ofRange, current, earlier);
            }
        } else {
            static_cast<void>(call);
            static_cast<void>(arguments);
            static_cast<void>(got);
        }
    }

    template <Stage stage, bool Resumed, bool Comparing>
    [[gnu::always_inline]] void reassemblyCall(LongCalls<Resumed, Comparing>& call) noexcept {
        if (bindings_.dwordFromBytes == nullptr || !call.due(stage)) [[unlikely]] {
            return;
        }
        const std::array<std::uint32_t, 4> arguments = argumentsOf(stage, call.value, {});
        call.begin(stage);
        const std::uint32_t got =
            bits(bindings_.dwordFromBytes(arguments[0], arguments[1], arguments[2], arguments[3]));
        if (got != bits(call.value)) [[unlikely]] {
            call.fail(stage, arguments, bits(call.value), got,
                      argumentOf(stage) == Argument::bytesWithGarbage ? Ending::garbageCounted
                                                                      : Ending::wrong);
        }
        compareStage<stage>(call, arguments, got);
    }

    template <Stage stage, bool Resumed, bool Comparing>
    [[gnu::always_inline]] void byteCall(LongCalls<Resumed, Comparing>& call,
                                         ByteFunction function) noexcept {
        if (function == nullptr || !call.due(stage)) [[unlikely]] {
            return;
        }
        constexpr auto i = static_cast<unsigned>(index(functionOf(stage)));
        call.begin(stage);
        const std::uint32_t got = lowByteOf(function(call.value));
        if (got != byteOf(call.value, i)) [[unlikely]] {
            call.fail(stage, argumentsOf(stage, call.value, {}), byteOf(call.value, i), got);
        }
        compareStage<stage>(call, {bits(call.value)}, got);
    }

    // The word as the word function returns it, all 32 bits, or ours when it is missing.
    template <Stage stage, bool Resumed, bool Comparing>
    [[gnu::always_inline]] std::uint32_t word(LongCalls<Resumed, Comparing>& call,
                                              WordFunction function,
                                              std::uint32_t expected) noexcept {
        constexpr std::size_t which = functionOf(stage) == Function::loword ? 0 : 1;
        if constexpr (Resumed) {
            if (static_cast<unsigned>(stage) + 1 == call.fromStage) {
                // The word function itself never returned: its bytes are taken from our word.
                return expected;
            }
            if (static_cast<unsigned>(stage) < call.fromStage) {
                // Stored before the byte function that never returned was called with it.
                return slot_.words[which].load(std::memory_order_relaxed);
            }
        }
        if (function == nullptr) [[unlikely]] {
            return expected;
        }
        call.begin(stage);
        const std::uint32_t got = bits(function(call.value));
        if ((got & 0xFFFFU) != expected) [[unlikely]] {
            call.fail(stage, argumentsOf(stage, call.value, {}), expected, got);
        }
        compareStage<stage>(call, {bits(call.value)}, got);
        return got;
    }

    // `right` holds the words already answered right; any other word that has a memo key goes
    // to metWord, which calls it if no worker has.
    template <Stage stage, bool Resumed, bool Comparing>
    [[gnu::always_inline]] void wordByte(LongCalls<Resumed, Comparing>& call, ByteFunction function,
                                         const WordMemo& right, std::uint32_t word,
                                         std::uint32_t expected) noexcept {
        if (function == nullptr || !call.due(stage)) [[unlikely]] {
            return;
        }
        constexpr bool ofHighWord = argumentOf(stage) == Argument::highWord;
        constexpr bool lowByte = functionOf(stage) == Function::lobyte;
        // The high word stays the same for 65536 Longs in a row: no need to ask the memo.
        std::uint32_t& last = lastWord_[lowByte ? 0 : 1];
        if constexpr (ofHighWord) {
            if (word == last) [[likely]] {
                return;
            }
        }
        const std::uint32_t key = WordMemo::keyOf(word);
        if (key != WordMemo::noKey) [[likely]] {
            if constexpr (ofHighWord) {
                last = word;
            }
            if (right.has(key)) [[likely]] {
                return;
            }
        }
        metWord<Resumed>(function, word, expected, stage, ofHighWord ? 1 : 0, call.value, call.at,
                         call.orderBase);
    }

    // A word not known to be right: this Long's place is kept for the report, and the word is
    // called unless another worker has claimed it (it was wrong, or is being called). A word
    // with no memo key is called every time.
    template <bool Resumed>
    [[gnu::noinline]] void metWord(ByteFunction function, std::uint32_t word,
                                   std::uint32_t expected, Stage stage, std::size_t which,
                                   std::int32_t value, std::uint64_t at,
                                   std::uint64_t orderBase) noexcept {
        if (const std::uint32_t key = WordMemo::keyOf(word); key != WordMemo::noKey) {
            const std::size_t byte = functionOf(stage) == Function::lobyte ? 0 : 1;
            board_.byteFirsts[byte].meet(key, orderBase + at + static_cast<std::uint64_t>(stage));
            if (board_.byteMemo[byte].claimed(key)) {
                return;
            }
        }
        calledWordByte<Resumed>(function, word, expected, stage, which, value, at, orderBase);
    }

    // Once per word: marked, so that a crash or a hang here is found at once.
    template <bool Resumed>
    [[gnu::noinline]] void calledWordByte(ByteFunction function, std::uint32_t word,
                                          std::uint32_t expected, Stage stage, std::size_t which,
                                          std::int32_t value, std::uint64_t at,
                                          std::uint64_t orderBase) noexcept {
        slot_.words[which].store(word, std::memory_order_relaxed);
        slot_.at.store(at + static_cast<std::uint64_t>(stage), std::memory_order_relaxed);
        ++tally_.calls[index(functionOf(stage))];
        const std::uint32_t got = lowByteOf(function(static_cast<std::int32_t>(word)));
        if constexpr (!Resumed) {
            slot_.at.store(at | somewhereInLong, std::memory_order_relaxed);
        }
        const std::uint32_t key = WordMemo::keyOf(word);
        const std::size_t byte = functionOf(stage) == Function::lobyte ? 0 : 1;
        if (got == expected) [[likely]] {
            if (key != WordMemo::noKey) {
                static_cast<void>(board_.byteRight[byte].claimed(key));
            }
        } else {
            if (key != WordMemo::noKey) {
                board_.byteFirsts[byte].wrong(key, got);
                static_cast<void>(board_.byteFailed[byte].claimed(key));
            }
            failed(value, orderBase + at + static_cast<std::uint64_t>(stage), stage, {word},
                   expected, got, Ending::wrong);
        }
    }

    // ParseDword over every start and length for one Long, each pair clean and then with
    // garbage above both Bytes, held against our rule for a Long of fieldLongs(), and compared
    // with the earlier build when there is one. Every call is marked: there are few of them.
    void field(std::uint64_t item, std::uint64_t startAt) noexcept {
        const bool contract = plan().kindOf(item) == ItemKind::field;
        const bool comparing = compared_[index(Function::ParseDword)];
        if (bindings_.parseDword == nullptr || (!contract && !comparing)) {
            return;
        }
        const std::int32_t value = plan().fieldLong(item);
        if (!contract && isFieldLong(value)) {
            return;
        }
        const std::uint64_t orderBase = plan().orderOf(item, 0);
        auto& failures = tally_.failures[index(Function::ParseDword)];

        for (std::uint64_t at = startAt; at < fieldCallsPerLong; ++at) {
            const std::array<std::uint32_t, 4> arguments = fieldArguments(value, at);
            if (!contract) {
                comparedCall(item, at, orderBase + at, Function::ParseDword, arguments,
                             Share::sampled);
                continue;
            }
            slot_.at.store(at, std::memory_order_relaxed);
            const std::uint32_t got = bits(bindings_.parseDword(value, arguments[1], arguments[2]));

            const auto call = [&] {
                Call made;
                made.order = orderBase + at;
                made.value = value;
                made.arguments = arguments;
                return made;
            };
            if (at % 2 == 0) {
                ++tally_.fieldCalls;
                lastClean_ = got;
                const auto pair = at / 2;
                const std::uint32_t ours =
                    bits(referenceField(value, static_cast<std::uint8_t>(pair >> 8U),
                                        static_cast<std::uint8_t>(pair & 0xFFU)));
                if (got != ours) [[unlikely]] {
                    tally_.fieldDifferences.add(
                        {orderBase + at, value, arguments[1], arguments[2], ours, got});
                }
            } else if (at != startAt && got != lastClean_) [[unlikely]] {
                // The clean call just before gave the answer this one should give.
                Failure failure{call()};
                failure.expected = lastClean_;
                failure.got = got;
                failure.outcome = Ending::garbageCounted;
                failures.add(failure);
            }
            if (comparing) {
                slot_.currentAnswer.store(got, std::memory_order_relaxed);
                slot_.at.store(at | earlierCall, std::memory_order_relaxed);
                const std::uint32_t earlier =
                    bits(earlier_.parseDword(value, arguments[1], arguments[2]));
                if (earlier != got) [[unlikely]] {
                    differed(call(), orderBase + at, Function::ParseDword, Share::sampled, got,
                             earlier);
                }
            }
        }
    }

    Board& board_;
    Slot& slot_;
    Tally& tally_;
    CompareTally& compareTally_;
    const Bindings bindings_; // a copy: one load fewer for each call
    const Bindings earlier_;
    Called called_;
    Called compared_;
    bool comparing_ = [this] {
        for (std::size_t f = 0; f < functionCount; ++f) {
            if (compared_[f]) {
                return true;
            }
        }
        return false;
    }();
    // The last high word whose bytes are known to be checked, for lobyte and hibyte; it has
    // upper bits set, so that no word matches it before one was checked.
    std::array<std::uint32_t, 2> lastWord_{0x5A5A0000U, 0x5A5A0000U};
    std::uint32_t lastClean_ = 0;
    // For the calls of a Long being located; last, as the sweep's loop never reads it.
    const Locating& locating_;
};

} // namespace

Called calledFunctions(const Bindings& bindings) noexcept {
    Called called{};
    for (std::size_t i = 0; i < 4; ++i) {
        called[i] = bindings.byte[i] != nullptr;
    }
    called[index(Function::DwordFromBytes)] = bindings.dwordFromBytes != nullptr;
    called[index(Function::ParseDword)] = bindings.parseDword != nullptr;
    called[index(Function::loword)] = bindings.loword != nullptr;
    called[index(Function::hiword)] = bindings.hiword != nullptr;
    return called;
}

Called comparedFunctions(const Bindings& current, const Bindings& earlier) noexcept {
    const Called inCurrent = calledFunctions(current);
    const Called inEarlier = calledFunctions(earlier);
    Called compared{};
    for (std::size_t f = 0; f < functionCount; ++f) {
        compared[f] = inCurrent[f] && inEarlier[f];
    }
    compared[index(Function::lobyte)] = current.lobyte != nullptr && earlier.lobyte != nullptr;
    compared[index(Function::hibyte)] = current.hibyte != nullptr && earlier.hibyte != nullptr;
    return compared;
}

void runWorker(Board& board, Slot& slot, const Bindings& bindings, const Bindings& earlier,
               const Locating& locating, std::optional<Resume> resume) noexcept {
    Sweeper sweeper(board, slot, bindings, earlier, locating);
    if (resume) {
        sweeper.checkItem(*resume);
    }
    for (;;) {
        const std::uint64_t item = board.nextItem.fetch_add(1, std::memory_order_relaxed);
        if (item >= board.plan.items) {
            break;
        }
        sweeper.checkItem(Resume{.item = item});
    }
    slot.state.store(WorkerState::finished, std::memory_order_release);
}

} // namespace check
