#include "PlatformLibrary.h"

#include <dlfcn.h>
#ifdef __linux__
#include <link.h>
#endif

namespace platform {

namespace {

// The loader's own explanation of its last refusal, worded by the loader.
std::string loaderMessage() {
    const char* message = dlerror();
    return message != nullptr ? message : "no reason given";
}

} // namespace

std::string libraryFileName(std::string_view name) {
#ifdef __APPLE__
    return "lib" + std::string(name) + ".dylib";
#else
    return "lib" + std::string(name) + ".so";
#endif
}

Opened openLibrary(const std::string& fileName) {
    // RTLD_NOW: a library with unresolved symbols is refused here, not at some later call.
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {handle, {}};
}

Opened openLibraryApart(const std::string& path) {
#ifdef __linux__
    void* handle = dlmopen(LM_ID_NEWLM, path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {handle, {}};
#else
    return openLibrary(path);
#endif
}

Found findFunction(LibraryHandle library, const char* exportName) {
    dlerror();
    void* address = dlsym(library, exportName);
    if (address == nullptr) {
        return {nullptr, loaderMessage()};
    }
    return {address, {}};
}

std::string libraryPath(LibraryHandle library) {
#ifdef __linux__
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
        return {};
    }
    return map->l_name;
#else
    static_cast<void>(library);
    return {};
#endif
}

} // namespace platform
