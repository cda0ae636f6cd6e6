#include "Worker.h"

#include <utility>

namespace check {

namespace {

constexpr std::uint64_t fieldPairs = 256 * 256;

constexpr std::uint32_t lowByteOf(std::uint32_t raw) noexcept {
    return raw & 0xFFU;
}

std::int32_t sweepLong(const Board& board, std::uint64_t item, std::uint64_t k) noexcept {
    const std::int64_t value =
        board.first + static_cast<std::int64_t>(item * board.sweepItemLongs + k);
    return static_cast<std::int32_t>(value);
}

std::uint64_t sweepItemSize(const Board& board, std::uint64_t item) noexcept {
    const std::uint64_t begin = item * board.sweepItemLongs;
    return std::min(board.sweepItemLongs, board.longs - begin);
}

// The garbage above start and length of the garbage call for one pair.
std::array<std::uint32_t, 2> fieldGarbage(std::int32_t value, std::uint64_t pair) noexcept {
    const std::uint64_t seed = (std::uint64_t{bits(value)} << 16U) | pair;
    return {garbage(seed, 0), garbage(seed, 1)};
}

class Sweeper {
public:
    Sweeper(Board& board, Slot& slot, const Bindings& bindings, const Bindings& locating) noexcept
        : board_(board), slot_(slot), tally_(slot.tally), bindings_(bindings),
          called_(calledFunctions(bindings)), locating_(locating) {}

    // Makes the calls of an item from where `start` says, to the item's end.
    void checkItem(const Resume& start) noexcept {
        const std::uint64_t item = start.item;
        slot_.item.store(item, std::memory_order_relaxed);
        slot_.segmentStart.store(start.at, std::memory_order_relaxed);
        std::uint64_t end = 0;
        if (item < board_.sweepItems) {
            if (start.locate) {
                locateLong(item, start.at / stagesPerLong);
                slot_.located.store(true, std::memory_order_release);
            }
            end = sweepItemSize(board_, item) * stagesPerLong;
            sweep(item, start.at);
        } else {
            end = fieldPairs * 2;
            field(item, start.at);
        }
        addCalls(tally_, board_, item, start.at, end, called_);
        board_.positionsDone.fetch_add(end - start.at, std::memory_order_relaxed);
    }

private:
    void sweep(std::uint64_t item, std::uint64_t startAt) noexcept {
        const std::uint64_t size = sweepItemSize(board_, item);
        const std::uint64_t orderBase = item * board_.sweepItemLongs * stagesPerLong;
        std::uint64_t k = startAt / stagesPerLong;
        if (startAt % stagesPerLong != 0) {
            checkLong<true>(sweepLong(board_, item, k), k * stagesPerLong, orderBase,
                            static_cast<unsigned>(startAt % stagesPerLong));
            ++k;
        }
        std::int32_t value = sweepLong(board_, item, k);
        for (; k < size; ++k) {
            checkLong<false>(value, k * stagesPerLong, orderBase, 0);
            value = static_cast<std::int32_t>(bits(value) + 1U);
        }
    }

    // The calls of one Long that the sweep makes at every Long, each marked, their results
    // unused: one of them did not return for the worker this one replaces. They are the calls
    // that worker made, even of a function no longer called since.
    void locateLong(std::uint64_t item, std::uint64_t k) noexcept {
        const std::int32_t value = sweepLong(board_, item, k);
        const std::uint64_t at = k * stagesPerLong;
        const std::array<std::uint32_t, 2> words = {lowWordOf(value), highWordOf(value)};
        const Called called = calledFunctions(locating_);
        for (std::uint64_t s = 0; s < stagesPerLong; ++s) {
            const auto stage = static_cast<Stage>(s);
            const Function function = functionOf(stage);
            if (called[index(function)]) {
                slot_.at.store(at + s, std::memory_order_relaxed);
                static_cast<void>(makeCall(locating_, function, argumentsOf(stage, value, words)));
            }
        }
    }

    static std::uint32_t makeCall(const Bindings& bindings, Function function,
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

    // A call being made for one Long. A resumed Long, which starts at the stage after the one
    // that never returned, marks each call; any other marks only the Long, and the calls of
    // lobyte and hibyte, which are not made at every Long.
    template <bool Resumed> struct Call {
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
                                         Outcome outcome = Outcome::wrong) noexcept {
            sweeper.failed(value, orderBase + at + static_cast<std::uint64_t>(stage), stage,
                           arguments, expected, got, outcome);
        }
    };

    [[gnu::cold, gnu::noinline]] void failed(std::int32_t value, std::uint64_t order, Stage stage,
                                             std::array<std::uint32_t, 4> arguments,
                                             std::uint32_t expected, std::uint32_t got,
                                             Outcome outcome) noexcept {
        Example example;
        example.order = order;
        example.value = value;
        example.arguments = arguments;
        example.expected = expected;
        example.got = got;
        example.stage = stage;
        example.outcome = outcome;
        tally_.failures[index(functionOf(stage))].add(example);
    }

    // All the calls for one Long, stage by stage. Everything here is inlined: on this path a
    // call of our own would cost as much as the call into the library.
    template <bool Resumed>
    [[gnu::always_inline]] void checkLong(std::int32_t value, std::uint64_t at,
                                          std::uint64_t orderBase, unsigned fromStage) noexcept {
        Call<Resumed> call{*this, value, at, orderBase, fromStage};
        if constexpr (!Resumed) {
            call.markLong();
        }
        std::array<std::uint32_t, 2> words{}; // as loword and hiword returned them
        allStages<Resumed>(call, words, std::make_index_sequence<stagesPerLong>{});
    }

    template <bool Resumed, std::size_t... stages>
    [[gnu::always_inline]] void allStages(Call<Resumed>& call, std::array<std::uint32_t, 2>& words,
                                          std::index_sequence<stages...>) noexcept {
        (stageCall<Resumed, static_cast<Stage>(stages)>(call, words), ...);
    }

    template <bool Resumed, Stage stage>
    [[gnu::always_inline]] void stageCall(Call<Resumed>& call,
                                          std::array<std::uint32_t, 2>& words) noexcept {
        constexpr Function function = functionOf(stage);
        if constexpr (function == Function::DwordFromBytes) {
            reassemblyCall<Resumed, stage>(call);
        } else if constexpr (function == Function::loword) {
            words[0] = word<Resumed, stage>(call, bindings_.loword, lowWordOf(call.value));
        } else if constexpr (function == Function::hiword) {
            words[1] = word<Resumed, stage>(call, bindings_.hiword, highWordOf(call.value));
        } else if constexpr (function == Function::lobyte || function == Function::hibyte) {
            constexpr std::size_t which = argumentOf(stage) == Argument::lowWord ? 0 : 1;
            const std::uint32_t ofWord = words[which];
            if constexpr (function == Function::lobyte) {
                wordByte<Resumed, stage>(call, bindings_.lobyte, board_.byteMemo[0], ofWord,
                                         ofWord & 0xFFU);
            } else {
                wordByte<Resumed, stage>(call, bindings_.hibyte, board_.byteMemo[1], ofWord,
                                         (ofWord >> 8U) & 0xFFU);
            }
        } else {
            static_assert(index(function) < 4, "a stage of a function the sweep does not call");
            byteCall<Resumed, stage>(call, bindings_.byte[index(function)]);
        }
    }

    template <bool Resumed, Stage stage>
    [[gnu::always_inline]] void reassemblyCall(Call<Resumed>& call) noexcept {
        if (bindings_.dwordFromBytes == nullptr || !call.due(stage)) [[unlikely]] {
            return;
        }
        const std::array<std::uint32_t, 4> arguments = argumentsOf(stage, call.value, {});
        call.begin(stage);
        const std::uint32_t got =
            bits(bindings_.dwordFromBytes(arguments[0], arguments[1], arguments[2], arguments[3]));
        if (got != bits(call.value)) [[unlikely]] {
            call.fail(stage, arguments, bits(call.value), got,
                      argumentOf(stage) == Argument::bytesWithGarbage ? Outcome::garbageCounted
                                                                      : Outcome::wrong);
        }
    }

    template <bool Resumed, Stage stage>
    [[gnu::always_inline]] void byteCall(Call<Resumed>& call, ByteFunction function) noexcept {
        if (function == nullptr || !call.due(stage)) [[unlikely]] {
            return;
        }
        constexpr auto i = static_cast<unsigned>(index(functionOf(stage)));
        call.begin(stage);
        const std::uint32_t got = lowByteOf(function(call.value));
        if (got != byteOf(call.value, i)) [[unlikely]] {
            call.fail(stage, argumentsOf(stage, call.value, {}), byteOf(call.value, i), got);
        }
    }

    // The word as the word function returns it, all 32 bits, or ours when it is missing.
    template <bool Resumed, Stage stage>
    [[gnu::always_inline]] std::uint32_t word(Call<Resumed>& call, WordFunction function,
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
        return got;
    }

    template <bool Resumed, Stage stage>
    [[gnu::always_inline]] void wordByte(Call<Resumed>& call, ByteFunction function, WordMemo& memo,
                                         std::uint32_t word, std::uint32_t expected) noexcept {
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
            if (memo.claimed(key)) [[likely]] {
                return;
            }
        }
        calledWordByte<Resumed>(function, word, expected, stage, ofHighWord ? 1 : 0, call.value,
                                call.at, call.orderBase);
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
        if (got != expected) [[unlikely]] {
            failed(value, orderBase + at + static_cast<std::uint64_t>(stage), stage, {word},
                   expected, got, Outcome::wrong);
        }
    }

    // ParseDword over every start and length for one Long, each pair clean and then with
    // garbage above both Bytes. Every call is marked: there are few of them.
    void field(std::uint64_t item, std::uint64_t startAt) noexcept {
        if (bindings_.parseDword == nullptr) {
            return;
        }
        const std::uint64_t fieldIndex = item - board_.sweepItems;
        const std::int32_t value = fieldLongs()[fieldIndex];
        const std::uint64_t orderBase = fieldIndex * fieldPairs * 2;
        auto& failures = tally_.failures[index(Function::ParseDword)];

        for (std::uint64_t at = startAt; at < fieldPairs * 2; ++at) {
            const std::uint64_t pair = at / 2;
            const auto start = static_cast<std::uint8_t>(pair >> 8U);
            const auto length = static_cast<std::uint8_t>(pair & 0xFFU);
            const bool clean = at % 2 == 0;
            const std::array<std::uint32_t, 2> dirt =
                clean ? std::array<std::uint32_t, 2>{} : fieldGarbage(value, pair);
            const std::uint32_t startArg = start | dirt[0];
            const std::uint32_t lengthArg = length | dirt[1];

            slot_.at.store(at, std::memory_order_relaxed);
            const std::uint32_t got = bits(bindings_.parseDword(value, startArg, lengthArg));

            Example example;
            example.order = orderBase + at;
            example.value = value;
            example.arguments = {bits(value), startArg, lengthArg, 0};
            example.got = got;
            if (clean) {
                ++tally_.fieldCalls;
                lastClean_ = got;
                const std::uint32_t ours = bits(referenceField(value, start, length));
                if (got != ours) [[unlikely]] {
                    example.expected = ours;
                    tally_.fieldDifferences.add(example);
                }
            } else if (at != startAt && got != lastClean_) [[unlikely]] {
                // The clean call just before gave the answer this one should give.
                example.expected = lastClean_;
                example.outcome = Outcome::garbageCounted;
                failures.add(example);
            }
        }
    }

    Board& board_;
    Slot& slot_;
    Tally& tally_;
    const Bindings bindings_; // a copy: one load fewer for each call
    Called called_;
    const Bindings locating_; // for the calls of a Long being located
    // The last high word whose bytes are known to be checked, for lobyte and hibyte; it has
    // upper bits set, so that no word matches it before one was checked.
    std::array<std::uint32_t, 2> lastWord_{0x5A5A0000U, 0x5A5A0000U};
    std::uint32_t lastClean_ = 0;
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

void addCalls(Tally& tally, const Board& board, std::uint64_t item, std::uint64_t from,
              std::uint64_t to, const Called& called) noexcept {
    if (item >= board.sweepItems) {
        if (called[index(Function::ParseDword)]) {
            tally.calls[index(Function::ParseDword)] += to - from;
        }
        return;
    }
    // How many positions below x have this stage.
    auto below = [](std::uint64_t x, std::uint64_t stage) {
        return x / stagesPerLong + (x % stagesPerLong > stage ? 1 : 0);
    };
    for (std::uint64_t stage = 0; stage < stagesPerLong; ++stage) {
        const Function function = functionOf(static_cast<Stage>(stage));
        if (called[index(function)]) {
            tally.calls[index(function)] += below(to, stage) - below(from, stage);
        }
    }
}

void runWorker(Board& board, Slot& slot, const Bindings& bindings, const Bindings& locating,
               std::optional<Resume> resume) noexcept {
    Sweeper sweeper(board, slot, bindings, locating);
    if (resume) {
        sweeper.checkItem(*resume);
    }
    for (;;) {
        const std::uint64_t item = board.nextItem.fetch_add(1, std::memory_order_relaxed);
        if (item >= board.items) {
            break;
        }
        sweeper.checkItem(Resume{.item = item});
    }
    slot.state.store(WorkerState::finished, std::memory_order_release);
}

Function functionAt(const Board& board, std::uint64_t item, std::uint64_t at) noexcept {
    if (item < board.sweepItems) {
        return functionOf(static_cast<Stage>(at % stagesPerLong));
    }
    return Function::ParseDword;
}

Example interruptedCall(const Board& board, const Slot& slot, std::uint64_t item,
                        std::uint64_t at) noexcept {
    Example example;
    if (item < board.sweepItems) {
        const std::uint64_t k = at / stagesPerLong;
        const auto stage = static_cast<Stage>(at % stagesPerLong);
        const std::int32_t value = sweepLong(board, item, k);
        example.order = item * board.sweepItemLongs * stagesPerLong + at;
        example.value = value;
        example.stage = stage;
        example.arguments = argumentsOf(stage, value,
                                        {slot.words[0].load(std::memory_order_relaxed),
                                         slot.words[1].load(std::memory_order_relaxed)});
        return example;
    }
    const std::uint64_t fieldIndex = item - board.sweepItems;
    const std::int32_t value = fieldLongs()[fieldIndex];
    const std::uint64_t pair = at / 2;
    const std::array<std::uint32_t, 2> dirt =
        at % 2 == 0 ? std::array<std::uint32_t, 2>{} : fieldGarbage(value, pair);
    example.order = fieldIndex * fieldPairs * 2 + at;
    example.value = value;
    example.arguments = {bits(value), static_cast<std::uint32_t>(pair >> 8U) | dirt[0],
                         static_cast<std::uint32_t>(pair & 0xFFU) | dirt[1], 0};
    return example;
}

} // namespace check
