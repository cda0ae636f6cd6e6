#pragma once

class Failure;
class QWidget;

// The modal report of a failed command. The caller ends the program once it returns.
void showFailureReport(QWidget* parent, const Failure& failure) noexcept;
