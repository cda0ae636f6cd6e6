#pragma once

// Loading the two libraries through the project's binding layer, by name through the
// platform's usual search or from a given file.

#include "Compare.h"
#include "Contract.h"
#include "OutsideAbi.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace check {

struct LibraryLoad {
    std::string fileName; // what the loader was asked for
    bool loaded = false;
    std::string error;                            // the loader's words when it refused
    std::string path;                             // the file it loaded
    void* handle = nullptr;                       // for unloading it
    std::array<void*, functionCount> addresses{}; // of this library's functions; null if missing
    std::vector<std::string> notes; // why functions were not taken, where more is known
};

// What the loader is asked for: the platform's file name for the library, searched for, or
// `file` made absolute, so that the loader takes that very file (a bare file name is taken as
// one in the current folder).
std::string libraryFile(Library library, const std::optional<std::string>& file);

// An earlier build, always given by its file, is loaded apart from everything loaded before.
LibraryLoad loadLibrary(Library library, const std::optional<std::string>& file,
                        Build build = Build::current);

// The functions as the callers declare them.
using ByteFunction = outside::ByteResult(OUTSIDE_CALL*)(std::int32_t);
using WordFunction = std::int32_t(OUTSIDE_CALL*)(std::int32_t);
using ReassemblyFunction = std::int32_t(OUTSIDE_CALL*)(outside::ByteArg, outside::ByteArg,
                                                       outside::ByteArg, outside::ByteArg);
using FieldFunction = std::int32_t(OUTSIDE_CALL*)(std::int32_t, outside::ByteArg, outside::ByteArg);

// Null where a function is missing or no longer called.
struct Bindings {
    std::array<ByteFunction, 4> byte{};
    ReassemblyFunction dwordFromBytes = nullptr;
    FieldFunction parseDword = nullptr;
    WordFunction loword = nullptr;
    WordFunction hiword = nullptr;
    ByteFunction lobyte = nullptr;
    ByteFunction hibyte = nullptr;
};

Bindings bindFunctions(const std::array<void*, functionCount>& addresses) noexcept;

} // namespace check
