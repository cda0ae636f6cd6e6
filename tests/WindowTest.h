#pragma once

#include "Form1.h"

#include <QObject>
#include <memory>

// The base of the window's Qt Test classes: every test function starts from a fresh window,
// shown and exposed, and must end with no box left open.
class WindowTest : public QObject {
    Q_OBJECT

protected:
    // Replaces the window with a fresh one, as before each test function.
    void openFreshWindow();

    std::unique_ptr<Form1> window_;

private slots:
    void init();
    void cleanup();
};
