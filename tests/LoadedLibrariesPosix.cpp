/*
 * Finds libraries already in the process, by the memory map or the dynamic loader, without loading
 * one.
 */
#include "LoadedLibraries.h"

#include <dlfcn.h>
#include <fstream>

// A loaded library is a file mapped into the process.
bool isLoaded(const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The slash demands the whole file name.
        if (line.ends_with("/" + fileName)) {
            return true;
        }
    }
    return false;
}

std::string callLogOf(const std::string& fileName) {
    // RTLD_NOLOAD still takes a reference, which dlclose gives back.
    void* library = dlopen(fileName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) {
        return {};
    }
    using Log = const char* (*)();
    const auto log = reinterpret_cast<Log>(dlsym(library, "fixtureCallLog"));
    // Copied while the library is still held.
    std::string logged = log != nullptr ? log() : "";
    dlclose(library);
    return logged;
}
