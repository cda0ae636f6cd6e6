#include "CommandLine.h"

#include "Identity.h"

#include <string_view>

namespace commandline {

Request requestOf(int argc, const char* const* argv) noexcept {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            return Request::help;
        }
        if (argument == "--version") {
            return Request::version;
        }
    }
    return Request::run;
}

std::string helpText() {
    return std::string("Usage: ") + identity::applicationTitle +
           " [--help | --version]\n"
           "\n"
           "Opens a window in which the quarnel and TLBINF32 libraries take a Long apart and\n"
           "put it together again. Other arguments are ignored.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n";
}

std::string versionText() {
    return std::string(identity::applicationTitle) + " " + identity::version + "\n";
}

} // namespace commandline
