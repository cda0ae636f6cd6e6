#include "LoadedLibraries.h"

#include <windows.h>

bool isLoaded(const std::string& fileName) {
    return GetModuleHandleA(fileName.c_str()) != nullptr;
}
