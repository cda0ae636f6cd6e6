#pragma once

// The checker's command line on Windows, where the program itself splits it and expands its
// wildcards (ArgumentsWindows.cpp): programArguments (Children.h) gives the words, and a child
// is handed them again in a form that it reads back exactly as they are.
#include <string>
#include <string_view>
#include <vector>

namespace check {

// The words after the program's name as the C runtime splits them: a word containing * or ?
// that no quote marks as literal stands for the names it matches in its folder (the folder
// part as written, the names in order), or for itself when it matches none.
std::vector<std::wstring> commandWords(std::wstring_view line);

// The part of a command line after the program's name.
std::wstring_view afterProgramName(std::wstring_view line);

// A word quoted so that the C runtime reads it back as it is, and expands nothing in it.
std::wstring quotedWord(std::wstring_view word);

// The checker's own words, as programArguments gave them, each quoted and after a space.
std::wstring quotedArguments();

} // namespace check
