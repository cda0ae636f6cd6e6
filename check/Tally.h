#pragma once

// What the workers find, kept in memory shared with the supervising process so that it
// survives a worker that a library crashed. Plain data only, as the static_asserts below hold:
// nothing that points into one process's memory or needs a destructor.

#include "Contract.h"
#include "Ending.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace check {

// A call the sweep makes: where it comes in the sweep, the Long it is made for, and with what.
struct Call {
    std::uint64_t order = 0; // where the call comes in the sweep: the first few are kept
    std::int32_t value = 0;  // the Long being checked
    std::array<std::uint32_t, 4> arguments{};
    Stage stage = Stage::byte0;
};

// A call that broke a contract: what it gave and what was expected, or how it did not return.
struct Failure : Call {
    std::uint32_t expected = 0;
    std::uint32_t got = 0;
    std::int32_t status = 0; // the signal, or the exit status, or the time limit in ms
    Ending outcome = Ending::wrong;
    Ending first = Ending::wrong; // for vanished: how it ended the first time
};

// A clean ParseDword call on a Long of fieldLongs() whose field differs from our rule's.
struct FieldDifference {
    std::uint64_t order = 0;
    std::int32_t value = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t ours = 0;
    std::uint32_t library = 0;
};

template <std::size_t Kept, typename Item> struct FirstExamples {
    std::uint64_t count = 0;
    std::uint32_t kept = 0;
    std::array<Item, Kept> first{};

    void add(const Item& example) noexcept {
        ++count;
        insert(example);
    }

    // Keeps the examples in sweep order whichever worker found them first.
    void insert(const Item& example) noexcept {
        std::size_t at = kept;
        while (at > 0 && first[at - 1].order > example.order) {
            --at;
        }
        if (at == Kept) {
            return;
        }
        const std::size_t last = std::min<std::size_t>(kept, Kept - 1);
        for (std::size_t i = last; i > at; --i) {
            first[i] = first[i - 1];
        }
        first[at] = example;
        kept = std::min<std::uint32_t>(kept + 1, static_cast<std::uint32_t>(Kept));
    }

    // Takes back one example, counted and perhaps kept.
    void forget(std::uint64_t order) noexcept {
        count -= count != 0 ? 1 : 0;
        for (std::uint32_t i = 0; i < kept; ++i) {
            if (first[i].order == order) {
                std::copy(first.begin() + i + 1, first.begin() + kept, first.begin() + i);
                --kept;
                return;
            }
        }
    }

    void merge(const FirstExamples& other) noexcept {
        count += other.count;
        for (std::uint32_t i = 0; i < other.kept; ++i) {
            insert(other.first[i]);
        }
    }

    // How many of the kept a report shows when it shows at most `most`.
    std::uint32_t shown(std::uint32_t most) const noexcept { return std::min(kept, most); }
};

// The orders of the last two examples of one function found in the sweep, plus one (0: none):
// a function has at most two calls in a Long, so these are all that one Long can have.
struct LatestTwo {
    std::array<std::uint64_t, 2> noted{};

    void note(std::uint64_t order) noexcept {
        noted[0] = noted[1];
        noted[1] = order + 1;
    }

    // Takes back from `examples` those noted from `from` up to `to` in sweep order.
    template <typename Examples>
    void forget(Examples& examples, std::uint64_t from, std::uint64_t to) noexcept {
        for (std::uint64_t& order : noted) {
            if (order > from && order <= to) {
                examples.forget(order - 1);
                order = 0;
            }
        }
    }
};

// The most counterexamples a report shows of one function, of the field rule or of one
// comparison (--examples): the sweep keeps that many, and a report shows as many as it is asked
// for.
constexpr std::size_t examplesKept = 20;

struct Tally {
    std::array<std::uint64_t, functionCount> calls{};
    // Every failure is counted; those that gave a wrong answer are kept, and the calls that
    // did not return are kept by the supervisor, which sees them end.
    std::array<FirstExamples<examplesKept, Failure>, functionCount> failures{};
    std::uint64_t fieldCalls = 0; // clean ParseDword calls held against our field rule
    FirstExamples<examplesKept, FieldDifference> fieldDifferences;
    // Each function's last two failures found in the sweep.
    std::array<LatestTwo, functionCount> latest{};

    void merge(const Tally& other) noexcept {
        for (std::size_t i = 0; i < functionCount; ++i) {
            calls[i] += other.calls[i];
            failures[i].merge(other.failures[i]);
        }
        fieldCalls += other.fieldCalls;
        fieldDifferences.merge(other.fieldDifferences);
    }
};

static_assert(std::is_trivially_copyable_v<Failure> && std::is_trivially_destructible_v<Failure>);
static_assert(std::is_trivially_copyable_v<Tally> && std::is_trivially_destructible_v<Tally>);

} // namespace check
