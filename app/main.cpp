#include "Application.h"
#include "Form1.h"

#include <cstdlib>

int main(int argc, char* argv[]) {
    Application application(argc, argv);
    Form1 window;
    QObject::connect(&window, &Form1::commandFailed, &application,
                     [] { QApplication::exit(EXIT_FAILURE); });
    window.show();
    return QApplication::exec();
}
