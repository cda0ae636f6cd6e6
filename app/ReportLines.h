#pragma once

#include <string>
#include <string_view>

// The failure report as it goes to standard error, so that a script learns why the program
// ended: each of its lines after the program's name and a colon, an empty line as the name and
// the colon alone, each ended by a newline.
//   "Not a number\n\nThe text ..." -> "quarnel_test: Not a number\nquarnel_test:\n..."
std::string reportLines(std::string_view program, std::string_view report);
