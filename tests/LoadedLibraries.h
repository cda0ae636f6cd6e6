#pragma once

#include <string>

// Whether the loader has loaded a library of this file name into this process. One file per
// platform: LoadedLibrariesPosix.cpp, LoadedLibrariesWindows.cpp.
bool isLoaded(const std::string& fileName);
