/*
 * Looks up a module already in the process with GetModuleHandleA, which loads nothing, so asking
 * does not change what a test of lazy loading sees.
 */
#include "LoadedLibraries.h"

#include <windows.h>

bool isLoaded(const std::string& fileName) {
    return GetModuleHandleA(fileName.c_str()) != nullptr;
}

std::string callLogOf(const std::string& fileName) {
    HMODULE library = GetModuleHandleA(fileName.c_str());
    if (library == nullptr) {
        return {};
    }
    using Log = const char* (*)();
    const auto log =
        reinterpret_cast<Log>(reinterpret_cast<void*>(GetProcAddress(library, "fixtureCallLog")));
    return log != nullptr ? log() : "";
}
