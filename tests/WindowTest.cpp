/*
 * Gives each test function its own Form1, made in init() and destroyed in cleanup().
 */
#include "WindowTest.h"

#include <QApplication>
#include <QTest>

void WindowTest::init() {
    openFreshWindow();
}

void WindowTest::openFreshWindow() {
    window_ = std::make_unique<Form1>();
    window_->show();
    // A failed QVERIFY returns from this function alone; the caller carries on.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowTest::cleanup() {
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    window_.reset();
}
