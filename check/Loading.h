#pragma once

// Loading the libraries in a child process, so that a library that crashes or hangs while it
// is loaded or unloaded cannot take the checker with it: what every child loads, the probe
// that loads each library first to say what it holds, and how a load that failed in the
// library's own code is reported.

#include "Children.h"
#include "Libraries.h"
#include "Options.h"
#include "Report.h"
#include "Tasks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace check {

// The file option of load i: the checked builds, then the earlier ones.
const std::optional<std::string>& fileOption(const Options& options, std::size_t load);

// Made, or made only when given: an earlier build.
bool wanted(const Options& options, std::size_t load);

// The checked builds, then the earlier ones; an earlier build that is not given stays unloaded
// with no file name. `loading` says which load is under way; `loaded` is handed each load as
// soon as it is done.
template <typename Loaded>
std::array<LibraryLoad, loadCount> loadAll(const Options& options,
                                           std::atomic<std::uint32_t>& loading, Loaded loaded) {
    std::array<LibraryLoad, loadCount> loads;
    for (std::size_t i = 0; i < loadCount; ++i) {
        if (!wanted(options, i)) {
            continue;
        }
        loading.store(loadingLibrary(i), std::memory_order_release);
        loads[i] = loadLibrary(static_cast<Library>(i % libraryCount), fileOption(options, i),
                               i < libraryCount ? Build::current : Build::earlier);
        loaded(i, loads[i]);
    }
    loading.store(allLoaded, std::memory_order_release);
    return loads;
}

// Waits for a child that loads the libraries, killing it when one load takes longer than the
// time limit, and, with `callsFollow`, when what it calls after its loads does, and with
// `unloading`, when one unload does.
End waitForProbe(ChildId probe, const std::atomic<std::uint32_t>& loading, double seconds,
                 Children& children, bool callsFollow = false,
                 const std::atomic<std::uint32_t>* unloading = nullptr);

// In the probe's process: loads each library and says what it found, calls each function once
// for how it treats the stack, and unloads them again.
int runProbe(const Options& options, Probe& probe);

// Loads the libraries in a probe and reports what it found of each; an error when not every
// library given could be loaded.
std::string probeLibraries(const Options& options, CheckReport& report, Children& children);

// A load (as loadingLibrary counts them, less one) that crashed or hung in the library's own
// code, in the probe or in a worker: a fault of the library, so a contract fails.
void loadFailed(CheckReport& report, std::size_t load, const End& ended, double timeLimit,
                bool inWorker);

// A library whose exports in a worker, `found`, differ from those the first process found: a
// fault of the library, as a load that crashes is.
void otherExportsFound(CheckReport& report, std::size_t load,
                       const std::array<bool, functionCount>& found);

// The files on the loader's search path that it passed over, for the libraries it searched
// for, and whether the path makes it search the current directory.
void lookAtSearchPath(const Options& options, CheckReport& report);

} // namespace check
