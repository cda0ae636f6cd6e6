/*
 * Starts a program with its output piped back, finds its main window and drives it from this
 * process through window messages and keyboard input. The constructor starts the process and a
 * thread that gathers the output into error_ under mutex_. form() finds the window once and keeps
 * it in form_, and the controls are looked up through it. Most actions end in settle(), which
 * waits until the program has worked off its messages, so a read that follows sees the result.
 * standardError() waits for the end of the output, and the destructor ends a program that is still
 * running.
 */
#include "RunningProgram.h"

#include <array>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// The limit for each wait made through waitFor() and for the wait in exitStatus().
constexpr auto patience = 10s;
constexpr int firstId = 100; // the program's identifier of the control at place 0

// The control table's names, in its order.
constexpr std::array<std::string_view, 26> names{
    "Command1",  "Text1",     "Text2",     "lblreassemble", "Label2(3)", "Label2(2)", "Label2(1)",
    "Label2(0)", "Label1(7)", "Label1(6)", "Label1(5)",     "Label1(4)", "Label1(3)", "Label1(2)",
    "Label1(1)", "Label1(0)", "Command2",  "Label3",        "txtStart",  "txtLength", "Label4",
    "Label5",    "lblResult", "Label6",    "Command3",      "Label7"};

// The identifier follows from the place in the table, so the order of names matters: "txtStart" is
// at place 18 and gives 118. An unknown name throws, which exposes a misspelt name in a test at
// once.
int idOf(std::string_view name) {
    for (std::size_t place = 0; place < names.size(); ++place) {
        if (names[place] == name) {
            return firstId + static_cast<int>(place);
        }
    }
    throw std::invalid_argument("no control " + std::string(name));
}

std::string classOf(HWND window) {
    std::array<wchar_t, 64> name{};
    const int length = GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return utf8({name.data(), static_cast<std::size_t>(length)});
}

std::string textOf(HWND window) {
    DWORD_PTR length = 0;
    // Sent with a timeout so that a program that hangs cannot block the test for good. The system
    // carries the text of WM_GETTEXT across processes, which is why a buffer of this process can
    // be passed below.
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    // The reported length leaves out the terminating null, which WM_GETTEXT also writes, hence one
    // more character. The length can exceed what is really copied, so the text is then cut to the
    // count returned.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &got);
    text.resize(got);
    return utf8(text);
}

std::string withoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Calls found() until its result counts as true or the time is up, and returns the last result
// either way, so a caller that cares must check it. The result is tested before the clock, so
// found() runs at least once. The clock is not watched during a call, so a slow found() lengthens
// the wait.
template <typename Found> auto waitFor(Found found) -> decltype(found()) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        if (auto result = found(); result || std::chrono::steady_clock::now() > deadline) {
            return result;
        }
        std::this_thread::sleep_for(20ms);
    }
}

struct Search {
    DWORD process;
    const wchar_t* className;
    std::vector<HWND> found;
};

// Called by EnumWindows for each top-level window, with a Search passed through data. Returning
// TRUE keeps the enumeration going, so all matches are gathered and not just the first.
BOOL CALLBACK collect(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Zeroed so that the name reads as empty text if the class cannot be fetched.
    std::array<wchar_t, 64> name{};
    GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    if (process == search.process && IsWindowVisible(window) != FALSE &&
        std::wstring_view(name.data()) == search.className) {
        search.found.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> topLevelWindows(DWORD process, const wchar_t* className) {
    Search search{process, className, {}};
    // EnumWindows returns after its last callback, so handing it the address of a local is sound.
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK collectChild(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

} // namespace

std::wstring ownFolder() {
    // 32768 characters hold the longest path Windows supports. The call returns the length without
    // the null, to which the string is then cut, and the folder comes back without a closing
    // backslash.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring windowsPath(const std::string& path) {
    std::wstring converted = wide(path);
    // Wine shows the root of the host's file system as drive Z:, so "/work/build" becomes
    // "Z:\work\build". A path that does not begin with a slash keeps its start and just has its
    // slashes turned.
    if (!converted.empty() && converted.front() == L'/') {
        converted = L"Z:" + converted;
    }
    for (wchar_t& c : converted) {
        c = c == L'/' ? L'\\' : c;
    }
    return converted;
}

RunningProgram::RunningProgram(const std::wstring& program, const std::wstring& currentFolder) {
    // The TRUE makes both pipe ends inheritable, which the program needs for the write end. The
    // read end is taken back out below so that the program does not hold a copy of it.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE errorWrite = nullptr;
    if (CreatePipe(&errorRead_, &errorWrite, &inherited, 0) == FALSE) {
        throw std::runtime_error("CreatePipe failed");
    }
    SetHandleInformation(errorRead_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdError = errorWrite;
    start.hStdOutput = errorWrite;
    start.hStdInput = nullptr;
    // Quoted so that a path with spaces stays one argument. It is a string of its own because
    // CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"\"" + program + L"\"";
    const std::wstring folder =
        currentFolder.empty() ? program.substr(0, program.find_last_of(L'\\')) : currentFolder;
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, folder.c_str(), &start, &process_);
    // Our copy of the write end must go, or the pipe would stay open after the program ends and
    // the reader would never see the end of it. Closing it before the check covers both outcomes.
    CloseHandle(errorWrite);
    if (started == FALSE) {
        // A constructor that throws gets no destructor call, so the read end is closed here.
        CloseHandle(errorRead_);
        throw std::runtime_error("cannot start " + utf8(program));
    }
    // Reads all the while the program runs, because a full pipe would block the program in its own
    // write. The lock is held for the append and not during ReadFile, which can wait for a long
    // time. The loop ends when the write end is closed and ReadFile fails.
    reader_ = std::thread([this] {
        std::array<char, 4096> buffer{};
        DWORD got = 0;
        while (ReadFile(errorRead_, buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                        nullptr) != FALSE &&
               got > 0) {
            const std::lock_guard lock(mutex_);
            error_.append(buffer.data(), got);
        }
    });
}

RunningProgram::~RunningProgram() {
    // A wait of 0 just asks whether the program still runs. It has to end before the join, since
    // the reader waits on the pipe the program holds open, and the read handle is closed after the
    // join because the reader uses it until then.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 255);
        WaitForSingleObject(process_.hProcess, INFINITE);
    }
    if (reader_.joinable()) {
        reader_.join();
    }
    CloseHandle(errorRead_);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

HWND RunningProgram::form() {
    if (form_ == nullptr) {
        const std::vector<HWND> found =
            waitFor([this] {
                // An empty list inside an optional would still count as a result and end the wait,
                // so it is turned into nothing and the search goes on.
                std::optional<std::vector<HWND>> windows =
                    topLevelWindows(process_.dwProcessId, L"quarnel_test.Form1");
                if (windows->empty()) {
                    windows.reset();
                }
                return windows;
            }).value_or(std::vector<HWND>{});
        if (found.size() != 1) {
            throw std::runtime_error("Form1 did not open");
        }
        // Set before settle(), which returns at once while there is no form.
        form_ = found.front();
        settle();
    }
    return form_;
}

HWND RunningProgram::control(std::string_view name) {
    HWND found = GetDlgItem(form(), idOf(name));
    if (found == nullptr) {
        throw std::runtime_error("no window for " + std::string(name));
    }
    return found;
}

SeenControl RunningProgram::seen(std::string_view name) {
    HWND window = control(name);
    RECT place{};
    GetWindowRect(window, &place);
    // Turns screen coordinates into those of the form's client area. The rectangle is passed as
    // its two corner points, hence the 2.
    MapWindowPoints(nullptr, form(), reinterpret_cast<POINT*>(&place), 2);
    return {classOf(window), textOf(window), place, GetWindowLongW(window, GWL_STYLE)};
}

std::string RunningProgram::text(std::string_view name) {
    return textOf(control(name));
}

void RunningProgram::type(std::string_view name, std::string_view text) {
    const std::wstring typed = wide(text);
    // Sent rather than posted: the call returns once the text is set or the time is up, so the
    // local string lives long enough and no settle() is needed.
    SendMessageTimeoutW(control(name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
}

void RunningProgram::click(std::string_view name) {
    // Posted, as the system posts a user's click: a click sent from another thread reaches the
    // program another way, on which wine does not let its exception filter see a crash.
    PostMessageW(control(name), BM_CLICK, 0, 0);
    settle();
}

void RunningProgram::settle() {
    if (form_ == nullptr || IsWindow(form_) == FALSE) {
        return;
    }
    // A message posted after what the test did is handled only once that has been: by the main
    // loop once a command has ended, or by a box's loop once the box is open. Its mark is the
    // text limit of txtStart, which the program never sets.
    HWND marked = GetDlgItem(form_, idOf("txtStart"));
    // Each call uses a new number, 1000001 the first time, so a mark left by an earlier call
    // cannot end this wait early.
    const auto mark = static_cast<DWORD_PTR>(1000000 + ++marks_);
    PostMessageW(marked, EM_SETLIMITTEXT, mark, 0);
    // The question is sent and can be answered before the posted mark is handled, so the old limit
    // may come back several times. With no answer the wait goes on unless the window is gone. When
    // the time runs out, settle() returns without reporting it.
    waitFor([&] {
        DWORD_PTR limit = 0;
        const bool answered =
            SendMessageTimeoutW(marked, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, 1000, &limit) != 0;
        return answered ? limit == mark : IsWindow(marked) == FALSE;
    });
}

std::optional<SeenBox> RunningProgram::box() {
    // Lets a box that the last action opens appear before the windows are listed.
    settle();
    const std::vector<HWND> boxes = topLevelWindows(process_.dwProcessId, L"#32770");
    if (boxes.empty()) {
        return std::nullopt;
    }
    SeenBox seen{boxes.front(), textOf(boxes.front()), {}, {}, false, false};
    std::vector<HWND> children;
    EnumChildWindows(seen.handle, collectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        const std::string className = classOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (className == "Button") {
            seen.buttons.push_back(textOf(child));
        } else if (className == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
            // An icon control counts when it really holds an icon, for which STM_GETICON returns a
            // handle other than 0.
            seen.icon = seen.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
        } else if (className == "Static" || className == "Edit") {
            seen.text += withoutCarriageReturns(textOf(child));
        }
    }
    // Both halves are needed: an owned box may still leave its owner enabled, and then it is not
    // modal.
    seen.modal = GetWindow(seen.handle, GW_OWNER) == form_ && IsWindowEnabled(form_) == FALSE;
    return seen;
}

void RunningProgram::close(const SeenBox& box) {
    HWND ok = GetDlgItem(box.handle, IDOK);
    if (ok == nullptr) {
        ok = GetDlgItem(box.handle, IDCANCEL); // a message box with OK alone gives it this one
    }
    PostMessageW(ok, BM_CLICK, 0, 0);
    // Waits for this very window to go, so that the next box() does not find it again.
    waitFor([&] { return IsWindow(box.handle) == FALSE; });
    settle();
}

std::vector<std::string> RunningProgram::closeBoxes() {
    std::vector<std::string> texts;
    // Closing one box can bring up the next, so the search is repeated until none is open. The
    // texts keep the order in which the boxes came.
    while (const std::optional<SeenBox> open = box()) {
        texts.push_back(open->text);
        close(*open);
    }
    return texts;
}

std::string RunningProgram::focused() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(process_.dwThreadId, &info);
    const int id = info.hwndFocus != nullptr ? GetDlgCtrlID(info.hwndFocus) : 0;
    // With no focus the identifier is 0 and falls below firstId. The parent is checked as well
    // because a control in a box may carry an identifier from the same range, 100 to 125.
    if (GetParent(info.hwndFocus) != form_ || id < firstId ||
        id - firstId >= static_cast<int>(names.size())) {
        return {};
    }
    return std::string(names.at(static_cast<std::size_t>(id - firstId)));
}

void RunningProgram::press(std::initializer_list<WORD> keys, HWND into) {
    // SendInput types into whatever window is in front, so the target is brought there first.
    SetForegroundWindow(into != nullptr ? into : form());
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        inputs.push_back(down);
    }
    // Released in reverse order, so that for Ctrl and C the sequence is Ctrl down, C down, C up,
    // Ctrl up and the modifier is held throughout.
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT up{};
        up.type = INPUT_KEYBOARD;
        up.ki.wVk = *key;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // The keys reach the program's queue through the system's input, a little after SendInput
    // returns: a sent message could overtake them.
    std::this_thread::sleep_for(200ms);
    settle();
}

void RunningProgram::closeWindow() {
    // Posted without a settle(), since the window may be gone afterwards. exitStatus() or box()
    // shows what came of it.
    PostMessageW(form(), WM_CLOSE, 0, 0);
}

std::optional<DWORD> RunningProgram::exitStatus() {
    if (WaitForSingleObject(process_.hProcess,
                            static_cast<DWORD>(std::chrono::milliseconds(patience).count())) !=
        WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
}

std::string RunningProgram::standardError() {
    exitStatus();
    // The join returns at the end of the pipe, after which error_ is complete, so call this when
    // the program is ending. The check lets it be called again after the thread has been joined.
    if (reader_.joinable()) {
        reader_.join();
    }
    const std::lock_guard lock(mutex_);
    return withoutCarriageReturns(error_);
}
