// The yardstick for quarnel-check's sweep: the same calls into our reference builds, Long by
// Long, through plain function pointers, on as many threads as the sweep has jobs, with no
// checks, no bookkeeping and no processes. Prints one line of numbers.
//
//   check_baseline FOLDER JOBS [FIRST LAST]
#include "OutsideAbi.h"
#include "PlatformLibrary.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using ByteFunction = outside::ByteResult(OUTSIDE_CALL*)(std::int32_t);
using WordFunction = std::int32_t(OUTSIDE_CALL*)(std::int32_t);
using ReassemblyFunction = std::int32_t(OUTSIDE_CALL*)(outside::ByteArg, outside::ByteArg,
                                                       outside::ByteArg, outside::ByteArg);

// Filled by position in main, so the order here must match the list there; two swapped entries of
// one type would still compile.
struct Functions {
    ByteFunction byte0, byte1, byte2, byte3;
    ReassemblyFunction dwordFromBytes;
    WordFunction loword, hiword;
};

// Ends the process with status 2 when the library or the function is missing, so main can cast and
// call what it returns without a check.
void* find(const std::string& file, const char* name) {
    const platform::Opened opened = platform::openLibrary(file);
    if (opened.handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), opened.error.c_str());
        std::exit(2);
    }
    void* address = platform::findFunction(opened.handle, name).address;
    if (address == nullptr) {
        std::fprintf(stderr, "%s has no %s\n", file.c_str(), name);
        std::exit(2);
    }
    return address;
}

// The calls the sweep makes for every Long: four bytes, the reassembly clean and with bits set
// above the bytes, and the two words.
std::uint32_t callsFor(const Functions& f, std::int64_t first, std::int64_t last) {
    // Unsigned, so that the sum wraps modulo 2^32 instead of overflowing.
    std::uint32_t sum = 0;
    // The counter is 64 bits wide because a 32-bit one could never pass a last of 2147483647 to
    // end the loop.
    for (std::int64_t i = first; i <= last; ++i) {
        const auto value = static_cast<std::int32_t>(i);
        const auto bits = static_cast<std::uint32_t>(value);
        sum += f.byte0(value) + f.byte1(value) + f.byte2(value) + f.byte3(value);
        // For 0x12345678 the arguments are 0x78, 0x56, 0x34 and 0x12; the top byte needs no mask,
        // as the unsigned shift leaves nothing above it.
        sum += static_cast<std::uint32_t>(f.dwordFromBytes(bits & 0xFFU, (bits >> 8U) & 0xFFU,
                                                           (bits >> 16U) & 0xFFU, bits >> 24U));
        // Unmasked, the same Long gives 0x12345678, 0x123456, 0x1234 and 0x12.
        sum += static_cast<std::uint32_t>(
            f.dwordFromBytes(bits, bits >> 8U, bits >> 16U, bits >> 24U));
        sum += static_cast<std::uint32_t>(f.loword(value)) +
               static_cast<std::uint32_t>(f.hiword(value));
    }
    return sum;
}

// Four bytes, two reassemblies and two words; it must follow any change to callsFor, or the
// printed rate is wrong.
constexpr std::uint64_t callsPerLong = 8;
// 4194304 Longs a turn: the full range makes 1024 chunks, so threads seldom touch the shared
// counter yet finish close together.
constexpr std::int64_t chunk = 1 << 22;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: check_baseline FOLDER JOBS [FIRST LAST]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const unsigned jobs = static_cast<unsigned>(std::stoul(argv[2]));
    const std::int64_t first = argc == 5 ? std::stoll(argv[3]) : -2147483648LL;
    const std::int64_t last = argc == 5 ? std::stoll(argv[4]) : 2147483647LL;

    const std::string quarnel = folder + "/" + platform::libraryFileName("quarnel");
    const std::string tlbinf32 = folder + "/" + platform::libraryFileName("TLBINF32");
    const Functions f = {
        reinterpret_cast<ByteFunction>(find(quarnel, "Byte0")),
        reinterpret_cast<ByteFunction>(find(quarnel, "Byte1")),
        reinterpret_cast<ByteFunction>(find(quarnel, "Byte2")),
        reinterpret_cast<ByteFunction>(find(quarnel, "Byte3")),
        reinterpret_cast<ReassemblyFunction>(find(quarnel, "DwordFromBytes")),
        reinterpret_cast<WordFunction>(find(tlbinf32, "loword")),
        reinterpret_cast<WordFunction>(find(tlbinf32, "hiword")),
    };

    // Start of the first chunk that no thread has taken; 64 bits leave room for it to run past the
    // last Long.
    std::atomic<std::int64_t> next{first};
    std::atomic<std::uint32_t> total{0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < jobs; ++j) {
        threads.emplace_back([&] {
            std::uint32_t sum = 0;
            for (;;) {
                // fetch_add hands each start to one thread only. With 0 to 5000000, the starts 0
                // and 4194304 bring work, the second cut short at 5000000, and 8388608 ends the
                // thread that draws it.
                const std::int64_t from = next.fetch_add(chunk);
                if (from > last) {
                    break;
                }
                sum += callsFor(f, from, std::min(last, from + chunk - 1));
            }
            // Added once per thread, to keep the shared total out of the timed loop; the order of
            // adding doesn't change the result.
            total += sum;
        });
    }
    // The time and the total are complete only after every join.
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Both ends count: the full range is 4294967296 Longs and 34359738368 calls, too many for 32
    // bits.
    const auto longs = static_cast<std::uint64_t>(last - first + 1);
    const std::uint64_t calls = longs * callsPerLong;
    std::printf("jobs %u longs %llu calls %llu seconds %.3f callsPerSecond %.0f sum %u\n", jobs,
                static_cast<unsigned long long>(longs), static_cast<unsigned long long>(calls),
                seconds, static_cast<double>(calls) / seconds, total.load());
    return 0;
}
