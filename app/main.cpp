#include "Form1.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    Form1 window;
    QObject::connect(&window, &Form1::commandFailed, &application,
                     [] { QApplication::exit(EXIT_FAILURE); });
    window.show();
    return QApplication::exec();
}
