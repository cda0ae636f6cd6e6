/*
 * Loads the libraries in a child process and turns what the child left in shared memory into the
 * report. probeLibraries starts the child and waits in waitForProbe, while runProbe, on the
 * child's side, fills one entry per load and keeps the markers loading, done and unloading up to
 * date. When the child ends early, these markers tell which library's code was running and which
 * entries are complete. Loads are numbered with the checked builds first and the earlier builds
 * after them, so load % libraryCount gives the library.
 */
#include "Loading.h"

#include "Convention.h"
#include "HangWatch.h"
#include "LoadDiagnostics.h"
#include "PlatformLibrary.h"
#include "ReportText.h"
#include "Sanitize.h"
#include "Sha256.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace check {

namespace {

bool givenEarlier(const Options& options, std::size_t library) {
    // Takes a library's number, not a load's: its earlier build comes libraryCount places later in
    // the numbering of loads.
    return fileOption(options, libraryCount + library).has_value();
}

// Puts text into a fixed array of shared memory, where a std::string would point into the child's
// own heap. At most N - 1 bytes are copied and a terminator follows, so with N = 8 a text of ten
// bytes keeps its first seven.
template <std::size_t N> void copyText(std::array<char, N>& to, const std::string& from) {
    const std::size_t size = std::min(from.size(), N - 1);
    std::memcpy(to.data(), from.data(), size);
    to[size] = '\0';
}

// With two libraries, load 1 is in libraries[1] and load 3 in comparison.earlier[1].
LibraryReport& reportOf(CheckReport& report, std::size_t load) {
    return load < libraryCount ? report.libraries[load]
                               : report.comparison.earlier[load % libraryCount];
}

// The error line of a library that was not loaded.
std::string cannotLoad(std::size_t load, const LibraryReport& library) {
    return "cannot load " + std::string(load >= libraryCount ? "the earlier " : "") +
           std::string(libraryName(static_cast<Library>(load % libraryCount))) + " from " +
           sanitize(library.fileName) + ": " + sanitize(library.error);
}

// An unload that crashed or hung in the library's own code: its fault, though its functions
// are checked all the same.
void unloadFailed(LibraryReport& library, const End& ended, double timeLimit) {
    library.unloadFailure = ended.ending;
    // A hung process is ended from outside, so its status would say nothing about the library.
    library.unloadStatus = ended.ending == Ending::hung ? 0 : ended.status;
    library.unloadSeconds = timeLimit;
}

} // namespace

const std::optional<std::string>& fileOption(const Options& options, std::size_t load) {
    // The order here is the numbering of loads: the checked builds and then the earlier ones, with
    // the libraries in the order of Library in both halves.
    const std::array<const std::optional<std::string>*, loadCount> files = {
        &options.quarnelFile, &options.tlbinf32File, &options.againstQuarnel,
        &options.againstTlbinf32};
    return *files[load];
}

bool wanted(const Options& options, std::size_t load) {
    return load < libraryCount || givenEarlier(options, load % libraryCount);
}

End waitForProbe(ChildId probe, const std::atomic<std::uint32_t>& loading, double seconds,
                 Children& children, bool callsFollow,
                 const std::atomic<std::uint32_t>* unloading) {
    const auto limit = std::chrono::duration<double>(seconds);
    // The markers are read with acquire, matching the release stores in the child, so what the
    // child wrote before a marker is visible once the marker is seen.
    const auto marker = [&]() -> Marker {
        return {loading.load(std::memory_order_acquire),
                unloading != nullptr ? unloading->load(std::memory_order_acquire) : 0U, 0};
    };
    HangWatch watch(probe, marker());
    for (;;) {
        // Ends are taken before the markers are looked at, so a probe that is already over is not
        // judged as hanging. An end of any other child is dropped here.
        while (const auto ended = children.ended()) {
            if (ended->first == probe) {
                return watch.ended(ended->second, seconds);
            }
        }
        // Only the libraries' code is held to the limit: the rest is our own.
        const Marker now = marker();
        const auto load = static_cast<std::uint32_t>(now[0]);
        const auto unload = static_cast<std::uint32_t>(now[1]);
        // The limit applies during a load, during an unload and, with callsFollow, from the moment
        // loading says allLoaded. That marker does not change again, so the last case covers the
        // rest of the probe's life.
        watch.look(now, inLoad(load) || (callsFollow && load == allLoaded) || inLoad(unload),
                   Clock::now(), limit, children);
        children.readOutput(pollInterval);
    }
}

// A load or an unload that hung is given its time limit in seconds, and no status.
void loadFailed(CheckReport& report, std::size_t load, const End& ended, double timeLimit,
                bool inWorker) {
    // The order matters: loadFailureText reads the fields set before it, and cannotLoad reads
    // library.error. report.error is overwritten, so a caller that has earlier error lines must
    // put them back.
    LibraryReport& library = reportOf(report, load);
    library.loadFailure = ended.ending;
    library.loadStatus = ended.ending == Ending::hung ? 0 : ended.status;
    library.loadSeconds = timeLimit;
    library.inWorker = inWorker;
    library.error = loadFailureText(library);
    report.libraryFault = true;
    report.error = cannotLoad(load, library);
}

int runProbe(const Options& options, Probe& probe) {
    // Each entry is filled as soon as its load is done, so a crash in a later load leaves the
    // earlier entries for the parent to read.
    const std::array<LibraryLoad, loadCount> loads =
        loadAll(options, probe.loading, [&probe](std::size_t i, const LibraryLoad& load) {
            ProbeEntry& entry = probe.entries[i];
            entry.loaded = load.loaded;
            copyText(entry.path, load.path);
            copyText(entry.error, load.error);
            std::string notes;
            for (const std::string& note : load.notes) {
                // The notes travel as one text with a line end after each; probeLibraries splits
                // them again.
                notes += note + "\n";
            }
            copyText(entry.notes, notes);
            for (std::size_t f = 0; f < functionCount; ++f) {
                entry.present[f] = load.addresses[f] != nullptr;
            }
        });
    // Stored after the last entry is written, so that a parent that sees done may read all of
    // them. It comes before the calls below, so a crash there does not count as a failed load.
    probe.done.store(true, std::memory_order_release);
    // Each function called once as the callers call it, for how it treats the stack: one built
    // with the other convention would shift the workers' stacks at every call.
    for (std::size_t i = 0; i < loadCount; ++i) {
        for (std::size_t f = 0; f < functionCount; ++f) {
            if (void* address = loads[i].addresses[f]; address != nullptr) {
                probe.entries[i].bytesLeft[f] =
                    argumentBytesLeft(static_cast<Function>(f), address);
            }
        }
    }
    // A program that unloads a library, or ends, runs its code for that and waits for it: that
    // code is held to the time limit as its loading is. The workers end without it.
    for (std::size_t i = loadCount; i-- > 0;) {
        // Unloading goes in the reverse order of loading. The marker is set before each close, so
        // that a crash or hang inside it is put down to the right library; loads that gave no
        // handle are passed over.
        if (loads[i].handle != nullptr) {
            probe.unloading.store(loadingLibrary(i), std::memory_order_release);
            platform::closeLibrary(loads[i].handle);
        }
    }
    probe.unloading.store(allLoaded, std::memory_order_release);
    return 0;
}

std::string probeLibraries(const Options& options, CheckReport& report, Children& children) {
    SharedMemory memory(sizeof(Probe));
    Probe* probe = sharedObjects<Probe>(memory, 0, 1, true);
    for (std::size_t i = 0; i < loadCount; ++i) {
        if (i >= libraryCount) {
            report.comparison.against[i % libraryCount] = givenEarlier(options, i % libraryCount);
        }
        if (wanted(options, i)) {
            // Set before the child starts, so that the report can name the file of a library whose
            // load is never reached.
            reportOf(report, i).fileName =
                libraryFile(static_cast<Library>(i % libraryCount), fileOption(options, i));
        }
    }
    const std::optional<ChildId> child =
        children.start(options, memory, ChildTask{{static_cast<std::uint64_t>(TaskKind::probe)}});
    if (!child) {
        return children.error();
    }
    // The loads, the calls after them, and the unloads, each within the time limit.
    const End ended = waitForProbe(*child, (*probe).loading, options.timeLimit, children, true,
                                   &(*probe).unloading);
    const std::uint32_t loading = (*probe).loading.load(std::memory_order_acquire);
    const bool done = (*probe).done.load(std::memory_order_acquire);
    // Without done, only the entries before the load under way are complete: if the third load
    // crashes, entries 0 and 1 are read and entry 2 is left alone.
    const std::size_t reached = done ? loadCount : loadedBefore(loading);
    std::string error;
    for (std::size_t i = 0; i < reached; ++i) {
        if (!wanted(options, i)) {
            continue;
        }
        const ProbeEntry& entry = (*probe).entries[i];
        LibraryReport& library = reportOf(report, i);
        library.loaded = entry.loaded;
        library.path = entry.path.data();
        library.error = entry.error.data();
        library.present = entry.present;
        // found keeps what the library exports, while present is narrowed below to what may be
        // called. A function that leaves 4 bytes on the stack stays in found, leaves present and
        // gets a note.
        library.found = entry.present;
        for (std::string_view notes = entry.notes.data(); !notes.empty();) {
            // A last line without a line end, as when copyText cut the text short, runs to the end
            // and is still kept as a note.
            const std::size_t end = std::min(notes.find('\n'), notes.size());
            library.notes.emplace_back(notes.substr(0, end));
            notes.remove_prefix(std::min(end + 1, notes.size()));
        }
        for (std::size_t f = 0; f < functionCount; ++f) {
            if (library.present[f] && entry.bytesLeft[f] != 0) {
                library.present[f] = false; // not called
                library.notes.push_back(
                    conventionNote(static_cast<Function>(f), entry.bytesLeft[f]));
            }
        }
        if (!library.loaded) {
            error += (error.empty() ? "" : "\n") + cannotLoad(i, library);
            continue;
        }
        // The digest is taken of the file the loader says it loaded, or of the name asked for when
        // no path is known; it is empty when the file cannot be read.
        const std::string& file = library.path.empty() ? library.fileName : library.path;
        library.sha256 = Sha256::ofFile(file).value_or("");
    }
    if (done) {
        if (const std::uint32_t unloading = (*probe).unloading.load(std::memory_order_acquire);
            inLoad(unloading)) {
            unloadFailed(reportOf(report, libraryAt(unloading)), ended, options.timeLimit);
        }
        return error;
    }
    if (!inLoad(loading)) {
        // Between the loads, in our own code: nothing to blame a library for.
        return "the process loading the libraries ended (" + describeEnd(ended) + ")";
    }
    const std::size_t failed = libraryAt(loading);
    loadFailed(report, failed, ended, options.timeLimit, false);
    // loadFailed has just replaced report.error, so the lines of libraries refused before the
    // failed load are put in front again.
    if (!error.empty()) {
        report.error = error + "\n" + report.error;
    }
    // The probe ended in the failed load, so the wanted loads after it were not reached and are
    // marked as not tried.
    for (std::size_t i = failed + 1; i < loadCount; ++i) {
        if (wanted(options, i)) {
            reportOf(report, i).loadFailure = Ending::notTried;
            reportOf(report, i).error = loadFailureText(reportOf(report, i));
        }
    }
    return report.error;
}

void otherExportsFound(CheckReport& report, std::size_t load,
                       const std::array<bool, functionCount>& found) {
    LibraryReport& library = reportOf(report, load);
    for (std::size_t f = 0; f < functionCount; ++f) {
        // Only this library's functions are taken over, since found has slots for those of the
        // other one too.
        if (index(libraryOf(static_cast<Function>(f))) == load % libraryCount) {
            library.workerPresent[f] = found[f];
        }
    }
    library.loadFailure = Ending::otherExports;
    library.inWorker = true;
    library.error = loadFailureText(library);
    report.libraryFault = true;
    report.error = cannotLoad(load, library);
}

// Needs the report as probeLibraries left it, because it reads each library's file name, path and
// error. Earlier builds are left out: they are given by file and not searched for.
void lookAtSearchPath(const Options& options, CheckReport& report) {
    report.searchPath = diagnostics::searchPathOfProcess();
    report.emptySearchEntry = diagnostics::hasEmptyEntry(report.searchPath);
    for (std::size_t i = 0; i < libraryCount; ++i) {
        LibraryReport& library = report.libraries[i];
        if (!fileOption(options, i)) {
            library.passedOver =
                diagnostics::passedOver(library.fileName, library.loaded ? library.path : "",
                                        report.searchPath, {}, library.error);
        }
    }
}

} // namespace check
