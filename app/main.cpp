#include "Application.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "Form1.h"
#include "OutsideCode.h"

#include <cstdlib>

int main(int argc, char* argv[]) {
    if (const commandline::Request request = commandline::requestOf(argc, argv);
        request != commandline::Request::run) {
        return commandline::answer(request);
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
    return outside::programEnds(QApplication::exec());
}
