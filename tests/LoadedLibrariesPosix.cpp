#include "LoadedLibraries.h"

#include <fstream>

// A loaded library is a file mapped into the process.
bool isLoaded(const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.ends_with("/" + fileName)) {
            return true;
        }
    }
    return false;
}
