// The lenient reading, to a Long and to a Byte, against the slow reference.
#include "Expect.h"
#include "Reference.h"
#include "ValueText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The length comes from `size`, so a zero byte inside the input is part of the text, and an
    // empty input is read as the empty text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    valuetext::Reading<std::int32_t> asLong;
    valuetext::Reading<std::uint8_t> asByte;
    {
        // The guard's block holds only the two readings under test; the reference runs after it
        // has ended.
        const fuzzcheck::NoAllocation guard;
        asLong = valuetext::readLenientLong(text);
        asByte = valuetext::readLenientByte(text);
    }
    fuzzcheck::expectSame("lenient reading as a Long", text, asLong, reference::lenientLong(text));
    fuzzcheck::expectSame("lenient reading as a Byte", text, asByte, reference::lenientByte(text));
    return 0;
}
