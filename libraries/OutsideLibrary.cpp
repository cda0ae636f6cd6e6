#include "OutsideLibrary.h"

#include "Failure.h"
#include "FatalSignal.h"
#include "LoadDiagnostics.h"
#include "OutsideCode.h"
#include "RunningCall.h"
#include "Sanitize.h"

#include <cstdio>
#include <exception>

namespace {

constexpr char program[] = "quarnel_test";

// The search path does not change while the program runs: one warning about it is enough.
bool searchPathChecked = false;

void tellWhichFileAnswered(const char* name, const std::string& fileName,
                           const std::string& loadedPath, const std::string& folder,
                           const std::string& loaderWords = {}) {
    const std::string lines = diagnostics::afterLoad(program, name, fileName, loadedPath,
                                                     !searchPathChecked, folder, loaderWords);
    searchPathChecked = true;
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void* OutsideLibrary::function(const char* exportName) {
    const std::string fileName = platform::libraryFileName(name_);
    if (handle_ == nullptr) {
        outside::guardOutsideCode(program);
        // Where the loader reads relative folders of its search path from, before the
        // library's initialisers can move the process elsewhere.
        const std::string folder = diagnostics::workingFolder();
        platform::Opened opened;
        try {
            // The library's initialisers run inside the load.
            const outside::RunningCallRecord loading(outside::RunningCallRecord::Load{},
                                                     fileName.c_str(), folder.c_str());
            opened = platform::openLibrary(fileName);
        } catch (...) {
            throwEscapedFromLoad(fileName, folder);
        }
        if (opened.handle == nullptr) {
            tellWhichFileAnswered(name_, fileName, {}, folder, opened.error);
            throw Failure::libraryNotLoaded(fileName, std::move(opened.error));
        }
        handle_ = opened.handle;
        const std::string path = platform::libraryPath(handle_);
        shownPath_ = sanitize(path.empty() ? fileName : path);
        tellWhichFileAnswered(name_, fileName, path, folder);
    }
    platform::Found found;
    {
        const outside::RunningCallRecord binding(outside::RunningCallRecord::Binding{}, exportName,
                                                 shownPath());
        found = platform::findFunction(handle_, exportName);
    }
    if (found.address == nullptr) {
        throw Failure::functionNotFound(exportName, fileName, std::move(found.error));
    }
    return found.address;
}

void OutsideLibrary::throwEscapedFromLoad(const std::string& fileName, const std::string& folder) {
    // The loader has not said which file it was loading; its list of loaded files has, relative
    // to the folder the load began in where the search path's folder was.
    const char* loading = platform::pathBeingLoaded(fileName.c_str());
    const std::string path = loading == nullptr  ? fileName
                             : loading[0] == '/' ? std::string(loading)
                                                 : folder + "/" + loading;
    const std::string shown = sanitize(path);
    try {
        throw;
    } catch (const std::exception& error) {
        throw Failure::libraryFailure({}, shown, error.what());
    } catch (...) {
        throw Failure::libraryFailure({}, shown, std::nullopt);
    }
}

void OutsideLibrary::throwEscaped(const char* exportName) const {
    try {
        throw;
    } catch (const std::exception& error) {
        throw Failure::libraryFailure(exportName, shownPath(), error.what());
    } catch (...) {
        throw Failure::libraryFailure(exportName, shownPath(), std::nullopt);
    }
}
