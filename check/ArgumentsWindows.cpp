#include "ArgumentsWindows.h"

#include "Children.h"
#include "Utf16Windows.h"

#include <algorithm>
#include <windows.h>

namespace check {

namespace {

struct Word {
    std::wstring text;
    bool quoted = false; // some of it was in quotes: taken literally
};

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The C runtime's rules: blanks end a word outside quotes; 2n backslashes before a quote are n
// backslashes and the quote opens or closes, 2n+1 are n and a literal quote; other backslashes
// are themselves; two quotes inside quotes are one literal quote.
std::vector<Word> split(std::wstring_view line) {
    std::vector<Word> words;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            return words;
        }
        Word word;
        bool inQuotes = false;
        while (i < line.size() && (inQuotes || !isBlank(line[i]))) {
            if (line[i] == L'\\') {
                const std::size_t run = line.find_first_not_of(L'\\', i);
                const std::size_t count = (run == std::wstring_view::npos ? line.size() : run) - i;
                i += count;
                if (i == line.size() || line[i] != L'"') {
                    word.text.append(count, L'\\');
                    continue;
                }
                word.text.append(count / 2, L'\\');
                if (count % 2 == 1) {
                    word.text += L'"';
                    ++i;
                    continue;
                }
            }
            if (line[i] == L'"') {
                if (inQuotes && i + 1 < line.size() && line[i + 1] == L'"') {
                    word.text += L'"';
                    i += 2;
                } else {
                    inQuotes = !inQuotes;
                    word.quoted = true;
                    ++i;
                }
                continue;
            }
            word.text += line[i++];
        }
        words.push_back(std::move(word));
    }
}

// The names that a pattern matches in its folder, each after the folder part as written, in
// order of their names ignoring case; the pattern itself when it matches none.
std::vector<std::wstring> expand(const std::wstring& pattern) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return {pattern};
    }
    const std::size_t folderEnd = pattern.find_last_of(L"\\/:");
    const std::wstring folder =
        folderEnd == std::wstring::npos ? std::wstring() : pattern.substr(0, folderEnd + 1);
    std::vector<std::wstring> names;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(folder + std::wstring(name));
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    if (names.empty()) {
        return {pattern};
    }
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                    static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
    });
    return names;
}

// The checker's words, kept for the children it starts.
std::vector<std::wstring>& checkerWords() {
    static std::vector<std::wstring> words;
    return words;
}

} // namespace

std::wstring_view afterProgramName(std::wstring_view line) {
    // The program's name ends at the next quote when it begins with one, else at a blank.
    std::size_t i = 0;
    if (!line.empty() && line[0] == L'"') {
        i = line.find(L'"', 1);
        i = i == std::wstring_view::npos ? line.size() : i + 1;
    } else {
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
    }
    return line.substr(i);
}

std::vector<std::wstring> commandWords(std::wstring_view line) {
    std::vector<std::wstring> words;
    for (Word& word : split(line)) {
        if (!word.quoted && word.text.find_first_of(L"*?") != std::wstring::npos) {
            for (std::wstring& name : expand(word.text)) {
                words.push_back(std::move(name));
            }
        } else {
            words.push_back(std::move(word.text));
        }
    }
    return words;
}

std::wstring quotedWord(std::wstring_view word) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped; others stay as they are.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring quotedArguments() {
    std::wstring line;
    for (const std::wstring& word : checkerWords()) {
        line += L" " + quotedWord(word);
    }
    return line;
}

std::vector<std::string> programArguments(int /*argc*/, char** /*argv*/) {
    // The system hands over one line, which the program splits: the C runtime's own split is
    // in its code page, and expands no wildcards unless told to, so the split is done here.
    std::vector<std::wstring>& words = checkerWords();
    words = commandWords(afterProgramName(GetCommandLineW()));
    std::vector<std::string> arguments;
    arguments.reserve(words.size());
    for (const std::wstring& word : words) {
        arguments.push_back(platform::utf8(word));
    }
    return arguments;
}

} // namespace check
