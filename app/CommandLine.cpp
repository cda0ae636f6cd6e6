/*
 * Decides from the raw arguments whether to print help or version text, and prints it with plain C
 * output. requestOf picks the request; answer is meant for help or version only, as it prints the
 * version for whatever is not help.
 */
#include "CommandLine.h"

#include "Identity.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace commandline {

Request requestOf(int argc, const char* const* argv) noexcept {
    // Starts at 1 because argv[0] is the program's name.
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

int answer(Request request) {
    const bool help = request == Request::help;
    const std::string text = help ? helpText() : versionText();
#ifdef SIGPIPE
    // A reader that has gone is a failure to say, as a full disk is, not a signal to die of.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Cleared so that an older error is not reported as this one; a failure that sets no errno is
    // reported as EIO.
    errno = 0;
    // fwrite may only fill the buffer, so a full disk can show up as late as the flush.
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return 0;
    }
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: cannot write the %s: %s\n", identity::applicationTitle,
                 help ? "help" : "version", std::strerror(error));
    return cannotWrite;
}

} // namespace commandline
