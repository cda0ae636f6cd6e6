#pragma once

#include <string>

// Whether the loader has loaded a library of this file name into this process. One file per
// platform: LoadedLibrariesPosix.cpp, LoadedLibrariesWindows.cpp.
bool isLoaded(const std::string& fileName);

// What a recording fixture library loaded into this process has logged so far, through its
// exported fixtureCallLog(); empty when no library of this file name is loaded.
std::string callLogOf(const std::string& fileName);
