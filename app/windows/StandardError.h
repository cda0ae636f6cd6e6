#pragma once

// A program of the GUI subsystem has a standard error only where whoever started it gave it one
// (a redirection, a pipe). Started from a console without one, it writes to that console: the
// lines that go to standard error on Linux go there too.
void connectStandardError() noexcept;
