#include "OutsideLibrary.h"

#include "Failure.h"
#include "LoadDiagnostics.h"

#include <cstdio>

namespace {

constexpr char program[] = "quarnel_test";

// The search path does not change while the program runs: one warning about it is enough.
bool searchPathChecked = false;

void tellWhichFileAnswered(const char* name, const std::string& fileName,
                           const std::string& loadedPath) {
    const std::string lines =
        diagnostics::afterLoad(program, name, fileName, loadedPath, !searchPathChecked);
    searchPathChecked = true;
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void* OutsideLibrary::function(const char* exportName) {
    const std::string fileName = platform::libraryFileName(name_);
    if (handle_ == nullptr) {
        platform::Opened opened = platform::openLibrary(fileName);
        if (opened.handle == nullptr) {
            tellWhichFileAnswered(name_, fileName, {});
            throw Failure::libraryNotLoaded(fileName, std::move(opened.error));
        }
        handle_ = opened.handle;
        path_ = platform::libraryPath(handle_);
        tellWhichFileAnswered(name_, fileName, path_);
    }
    platform::Found found = platform::findFunction(handle_, exportName);
    if (found.address == nullptr) {
        throw Failure::functionNotFound(exportName, fileName, std::move(found.error));
    }
    return found.address;
}
