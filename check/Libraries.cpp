/*
 * Works out the file name to ask the loader for, opens that file and collects the addresses of the
 * library's functions in a table with one slot per Function. loadLibrary takes the name from
 * libraryFile and returns early, with an error and loaded still false, for a folder or when the
 * loader refuses. bindFunctions turns such a table into typed pointers.
 */
#include "Libraries.h"

#include "FilePath.h"
#include "PlatformLibrary.h"

#include <filesystem>
#include <system_error>

namespace check {

namespace {

// The option that gives the file of this library of this build.
const char* optionFor(Library library, Build build) noexcept {
    if (build == Build::earlier) {
        return library == Library::quarnel ? "--against" : "--against-tlbinf32";
    }
    return library == Library::quarnel ? "--quarnel" : "--tlbinf32";
}

// The loader's words without the file they begin with, which the report names already.
std::string withoutTheFile(std::string words, const std::string& file) {
    // Only an exact match is cut: for the file /a/q.so, "/a/q.so: not found" becomes "not found",
    // while words that begin otherwise stay whole.
    const std::string named = file + ": ";
    if (words.starts_with(named)) {
        words.erase(0, named.size());
    }
    return words;
}

} // namespace

std::string libraryFile(Library library, const std::optional<std::string>& file) {
    if (file) {
        // A path, so that the loader takes this very file and does not search.
        std::error_code error;
        const std::filesystem::path absolute =
            std::filesystem::absolute(platform::filePath(*file), error);
        return error ? *file : platform::pathText(absolute);
    }
    return platform::libraryFileName(libraryName(library));
}

LibraryLoad loadLibrary(Library library, const std::optional<std::string>& file, Build build) {
    LibraryLoad load;
    load.fileName = libraryFile(library, file);
    std::error_code notThere;
    // With an error code the test does not throw: a path that cannot be examined counts as no
    // folder, and the load goes on to the loader.
    if (file && std::filesystem::is_directory(load.fileName, notThere)) {
        const std::filesystem::path inIt =
            std::filesystem::path(load.fileName) / platform::libraryFileName(libraryName(library));
        load.error = std::string("a folder, not a library file: name the file in it, as in ") +
                     optionFor(library, build) + " " + inIt.string();
        return load;
    }

    platform::Opened opened = build == Build::earlier ? platform::openLibraryApart(load.fileName)
                                                      : platform::openLibrary(load.fileName);
    if (opened.handle == nullptr) {
        load.error = withoutTheFile(std::move(opened.error), load.fileName);
        return load;
    }
    load.loaded = true;
    load.handle = opened.handle;
    load.path = platform::libraryPath(opened.handle);
    if (!load.path.empty()) {
        std::error_code error;
        // canonical resolves symbolic links and fails when the file does not exist; the path the
        // platform gave is then kept.
        const std::filesystem::path canonical =
            std::filesystem::canonical(platform::filePath(load.path), error);
        if (!error) {
            load.path = platform::pathText(canonical);
        }
    }
    for (std::size_t i = 0; i < functionCount; ++i) {
        const auto function = static_cast<Function>(i);
        // The table covers the functions of both libraries, so the slots of the other one stay
        // null.
        if (libraryOf(function) == library) {
            const std::string name(functionName(function));
            platform::Found found = platform::findFunction(opened.handle, name.c_str());
            load.addresses[i] = found.address;
            if (!found.note.empty()) {
                load.notes.push_back(std::move(found.note));
            }
        }
    }
    return load;
}

Bindings bindFunctions(const std::array<void*, functionCount>& addresses) noexcept {
    // The pointer type is deduced from the field, so each address is cast to the type of the field
    // it goes into and a null address gives a null pointer. The cast checks nothing: a function
    // paired with the wrong field below would compile wherever the types allow a cast, and be
    // called wrongly.
    auto as = [&addresses]<typename Pointer>(Function function, Pointer& pointer) {
        pointer = reinterpret_cast<Pointer>(addresses[index(function)]);
    };
    Bindings bindings;
    as(Function::Byte0, bindings.byte[0]);
    as(Function::Byte1, bindings.byte[1]);
    as(Function::Byte2, bindings.byte[2]);
    as(Function::Byte3, bindings.byte[3]);
    as(Function::DwordFromBytes, bindings.dwordFromBytes);
    as(Function::ParseDword, bindings.parseDword);
    as(Function::loword, bindings.loword);
    as(Function::hiword, bindings.hiword);
    as(Function::lobyte, bindings.lobyte);
    as(Function::hibyte, bindings.hibyte);
    return bindings;
}

} // namespace check
