#pragma once

#include <string>

// What the command line asks for. The program takes only --help and --version; every other
// argument is ignored, and none reaches the window toolkit.
namespace commandline {

enum class Request : unsigned char { run, help, version };

// The first of --help and --version among the arguments, else run.
Request requestOf(int argc, const char* const* argv) noexcept;

// What --help and --version print on standard output.
std::string helpText();
std::string versionText();

// Exit status when --help or --version could not write its text (a full disk, a closed
// standard output, a pipe whose reader has gone).
constexpr int cannotWrite = 2;

// Answers --help or --version on standard output: 0 once the text is all out, else
// cannotWrite, with a line on standard error that says why.
int answer(Request request);

} // namespace commandline
