#include "OutsideLibrary.h"

#include "Failure.h"

void* OutsideLibrary::function(const char* exportName) {
    const std::string fileName = platform::libraryFileName(name_);
    if (handle_ == nullptr) {
        platform::Opened opened = platform::openLibrary(fileName);
        if (opened.handle == nullptr) {
            throw Failure::libraryNotLoaded(fileName, std::move(opened.error));
        }
        handle_ = opened.handle;
    }
    platform::Found found = platform::findFunction(handle_, exportName);
    if (found.address == nullptr) {
        throw Failure::functionNotFound(exportName, fileName, std::move(found.error));
    }
    return found.address;
}
