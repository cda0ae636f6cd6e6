#pragma once

#include <QApplication>

// The toolkit's application, under the program's name and version and with its icon, which
// every window of the program shows in its title bar.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
};
