#pragma once

#include <fstream>
#include <string>

// Whether a file of this name is mapped into this process, i.e. the loader has loaded it.
inline bool isLoaded(const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.ends_with("/" + fileName)) {
            return true;
        }
    }
    return false;
}
