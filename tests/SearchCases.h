#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Files named like the library in a folder of LD_LIBRARY_PATH, with what both programs say of
// each. The GNU loader goes on past a file it cannot find or may not read and past one of
// another class or machine; at any other file it fails the whole load. A program test puts a
// good library in a folder after each file, so that the real loader either takes that one or
// never reaches it: each row's premise is held against the loader of the machine.
struct SearchCase {
    std::string name;
    std::function<void(const std::filesystem::path&)> make; // makes the file, or nothing
    // What the program says of it after its name and ": ", "" for nothing; "{file}" stands for
    // the file's path.
    std::string line;
    bool searchGoesOn;
    bool unreadable = false; // the program must run without reading every file as root may
};

// `good` is a sound library, `executable` a program of this machine.
std::vector<SearchCase> searchCases(const std::filesystem::path& good,
                                    const std::filesystem::path& executable);

// The line with "{file}" replaced by `file`.
std::string lineAbout(const SearchCase& c, const std::filesystem::path& file);
