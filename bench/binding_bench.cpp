// A bound call next to a direct call through a plain function pointer to the same function,
// with the allocations made during the calls counted.
#include "AllocationCount.h"
#include "BoundFunction.h"
#include "OutsideAbi.h"
#include "OutsideLibrary.h"
#include "PlatformLibrary.h"
#include "Quarnel.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

using Byte0 = outside::ByteResult(std::int32_t);

// The loop both calls go through; the Long changes every call.
template <typename Call> void calls(benchmark::State& state, Call call) {
    auto value = static_cast<std::int32_t>(0x21A5C659);
    const std::int64_t allocationsBefore = allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(value));
        value =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 1664525U + 1013904223U);
    }
    state.counters["allocations"] = static_cast<double>(allocationCount() - allocationsBefore);
    state.SetItemsProcessed(state.iterations());
}

void directCall(benchmark::State& state) {
    const platform::Opened library = platform::openLibrary(platform::libraryFileName("quarnel"));
    auto* const byte0 =
        reinterpret_cast<Byte0*>(platform::findFunction(library.handle, "Byte0").address);
    if (byte0 == nullptr) {
        state.SkipWithError("Byte0 not found");
        return;
    }
    calls(state, [byte0](std::int32_t value) { return byte0(value); });
}

void boundCall(benchmark::State& state) {
    static OutsideLibrary library{"quarnel"};
    static BoundFunction<Byte0> byte0{library, "Byte0"};
    byte0(0); // the first call binds
    calls(state, [](std::int32_t value) { return byte0(value); });
}

// As the commands call it: the bound call and the low 8 bits kept.
void commandsCall(benchmark::State& state) {
    quarnel::Byte0(0);
    calls(state, [](std::int32_t value) { return quarnel::Byte0(value); });
}

} // namespace

BENCHMARK(directCall)->Name("binding/direct_pointer");
BENCHMARK(boundCall)->Name("binding/bound");
BENCHMARK(commandsCall)->Name("binding/quarnel_Byte0");

BENCHMARK_MAIN();
