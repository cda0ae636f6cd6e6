#pragma once

#include <windows.h>

class Failure;

// The report of a failed command: on standard error where the program has one, and in a box
// modal to `owner`, titled with the application title, whose text can be selected with the
// mouse and copied whole with Ctrl+C, with a single OK button. The caller ends the program once
// it returns.
void showFailureReport(HWND owner, const Failure& failure) noexcept;
