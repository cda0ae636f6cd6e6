#pragma once

// How what the checker runs of a library ended: a call, a load or an unload, and the process
// it ran in. One type for every such ending, with one name for each, as the reports give it.

#include "Names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace check {

enum class Ending : std::uint8_t {
    returned,       // it returned: a call's answer is what counts, a load or an unload went well
    wrong,          // a call returned a result the callers would take for a wrong value
    garbageCounted, // the upper 24 bits of a Byte argument changed a call's result
    crashed,        // it ended the process with a signal (on Windows, an exception)
    hung,           // it did not finish within the time limit, and the process was killed
    ended,          // it ended the process without a signal
    vanished,       // a call of the Long crashed or hung, and none did when they were repeated
    notTried,       // a load not made, as one before it in the same process did not return
    otherExports,   // a load in a worker found other functions than the first process did
};

constexpr std::array<Named<Ending>, 9> endingNames = {{
    {Ending::returned, "answered"},
    {Ending::wrong, "wrong"},
    {Ending::garbageCounted, "garbage counted"},
    {Ending::crashed, "crashed"},
    {Ending::hung, "hung"},
    {Ending::ended, "ended the process"},
    {Ending::vanished, "did not return once"},
    {Ending::notTried, "not tried"},
    {Ending::otherExports, "other exports"},
}};
constexpr std::string_view endingName(Ending ending) noexcept {
    return nameIn(endingNames, ending);
}
constexpr std::optional<Ending> endingNamed(std::string_view name) noexcept {
    return valueIn(endingNames, name);
}

// It did not return: it ended the process, or was ended with it.
constexpr bool unreturned(Ending ending) noexcept {
    return ending == Ending::crashed || ending == Ending::hung || ending == Ending::ended;
}

// How a process ended, or a call in it that did not return, and what the system said of it:
// the signal or the exception code of a crash, the exit status, or, for a call that hung, the
// time limit in milliseconds.
struct End {
    Ending ending = Ending::returned;
    std::int32_t status = 0;
};

} // namespace check
