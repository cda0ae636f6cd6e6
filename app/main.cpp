#include "Application.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "Form1.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    switch (commandline::requestOf(argc, argv)) {
    case commandline::Request::help:
        std::fputs(commandline::helpText().c_str(), stdout);
        return EXIT_SUCCESS;
    case commandline::Request::version:
        std::fputs(commandline::versionText().c_str(), stdout);
        return EXIT_SUCCESS;
    case commandline::Request::run:
        break;
    }
    // The toolkit sees the program's name alone: its own options (-stylesheet FILE and the
    // like) could make it read files, and the program reads none.
    char fallbackName[] = "quarnel_test";
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    const DisplayCheck display;
    Application application(toolkitArgc, toolkitArgv);
    display.opened();
    Form1 window;
    QObject::connect(&window, &Form1::commandFailed, &application,
                     [] { QApplication::exit(EXIT_FAILURE); });
    window.show();
    return QApplication::exec();
}
