#include "ArgumentsWindows.h"
#include "Children.h"
#include "ExceptionNamesWindows.h"
#include "SystemMessageWindows.h"
#include "Utf16Windows.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <io.h>
#include <map>
#include <new>
#include <thread>
#include <windows.h>

namespace check {

namespace {

// The hidden first argument of a child: the checker's program started again for one task.
constexpr std::string_view childOption = "--as-child";

// How the checker ends a child: not a code that a crash or a library's exit would give.
constexpr UINT killedStatus = 0xE0000001U;

using platform::systemMessage;
using platform::utf8;
using platform::wide;

std::wstring programPath() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

// How a child that abort() ends leaves: with the system's status for a program that ended
// itself as failed (STATUS_FATAL_APP_EXIT), not the C runtime's 3, which an exit gives as well.
constexpr UINT abortedStatus = 0x40000015U;

// In a child: set once its process runs its exit (ExitProcess, exit(), a return from main),
// which no crash does, so that an exit status that reads like an exception code is taken for
// what it is. Each child has its own.
HANDLE exitNote = nullptr;

// The exit of a process calls the fiber-local storage callbacks of the thread that runs it
// (the C runtimes free their data of a thread so); a termination (a crash, endChild, a kill)
// calls none. (Wine, unlike Windows, calls no callback of the program's own TLS directory
// then.)
void NTAPI noteExit(PVOID /*value*/) {
    if (exitNote != nullptr) {
        SetEvent(exitNote);
    }
}

// A child that an exception ends leaves with the exception's code, at once: no debugger and no
// error-reporting box is started for it, under any system. A crash in a library's code for
// the end of the process is a crash, though the exit had begun.
LONG WINAPI endWithException(EXCEPTION_POINTERS* exception) {
    if (exitNote != nullptr) {
        ResetEvent(exitNote);
    }
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

extern "C" void endAborted(int /*signal*/) {
    if (exitNote != nullptr) {
        ResetEvent(exitNote);
    }
    TerminateProcess(GetCurrentProcess(), abortedStatus);
}

// abort() in a library raises SIGABRT in the C runtime that the library uses: ours, the
// system's msvcrt.dll, which MinGW's builds share, or the Universal C Runtime of Microsoft's
// (a runtime linked into the library itself is out of reach).
void endAbortsAsSuch() {
    std::signal(SIGABRT, endAborted);
    using Signal = void (*(*)(int, void (*)(int)))(int);
    if (HMODULE universal = LoadLibraryExW(L"ucrtbase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        universal != nullptr) {
        if (const auto signal = reinterpret_cast<Signal>(
                reinterpret_cast<void*>(GetProcAddress(universal, "signal")))) {
            signal(SIGABRT, endAborted);
        }
    }
}

bool isException(DWORD code) noexcept {
    // Error-severity status codes, and the few warnings that only an exception leaves.
    return code >= 0xC0000000U || (code >= 0x80000001U && code <= 0x80000004U) ||
           code == abortedStatus;
}

} // namespace

SharedMemory::SharedMemory(std::size_t bytes) : size_(bytes) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const auto size64 = static_cast<std::uint64_t>(bytes);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE,
                                        static_cast<DWORD>(size64 >> 32U),
                                        static_cast<DWORD>(size64 & 0xFFFFFFFFU), nullptr);
    if (mapping == nullptr) {
        throw std::bad_alloc();
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, bytes);
    if (view == nullptr) {
        CloseHandle(mapping);
        throw std::bad_alloc();
    }
    data_ = static_cast<std::byte*>(view);
    handle_ = reinterpret_cast<std::intptr_t>(mapping);
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(other.data_), size_(other.size_), handle_(other.handle_) {
    other.data_ = nullptr;
    other.handle_ = -1;
}

SharedMemory::~SharedMemory() {
    if (data_ != nullptr) {
        UnmapViewOfFile(data_);
    }
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

std::string SharedMemory::name() const {
    return std::to_string(handle_) + ":" + std::to_string(size_);
}

std::optional<SharedMemory> SharedMemory::inherited(const std::string& name) {
    const std::size_t colon = name.find(':');
    std::intptr_t handle = 0;
    std::size_t size = 0;
    if (colon == std::string::npos ||
        std::from_chars(name.data(), name.data() + colon, handle).ec != std::errc() ||
        std::from_chars(name.data() + colon + 1, name.data() + name.size(), size).ec !=
            std::errc()) {
        return std::nullopt;
    }
    void* view = MapViewOfFile(reinterpret_cast<HANDLE>(handle), FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (view == nullptr) {
        return std::nullopt;
    }
    return SharedMemory(static_cast<std::byte*>(view), size, handle);
}

std::string describeCrash(std::int32_t code) {
    const auto unsignedCode = static_cast<std::uint32_t>(code);
    std::string text = "exception " + crashCodeText(code).value_or("");
    // The status of an abort is the checker's own choice, so its name is not the system's.
    const char* name =
        unsignedCode == abortedStatus ? "aborted" : platform::exceptionName(unsignedCode);
    return name != nullptr ? text + " (" + name + ")" : text;
}

const char* crashKey() noexcept {
    return "exception";
}

std::optional<std::string> crashCodeText(std::int32_t code) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%08X", static_cast<unsigned>(code));
    return text.data();
}

std::optional<ChildStart> childStart(const std::vector<std::string>& arguments) {
    // The option, the memory, the task, the exit note, then the checker's own arguments.
    if (arguments.size() < 4 || arguments[0] != childOption) {
        return std::nullopt;
    }
    ChildStart start;
    start.memory = arguments[1];
    const std::string& numbers = arguments[2];
    const char* next = numbers.data();
    const char* end = numbers.data() + numbers.size();
    for (std::uint64_t& number : start.task.numbers) {
        const auto [stop, error] = std::from_chars(next, end, number);
        if (error != std::errc()) {
            return std::nullopt;
        }
        next = stop < end ? stop + 1 : stop;
    }
    std::uintptr_t note = 0;
    const std::string& noteName = arguments[3];
    if (std::from_chars(noteName.data(), noteName.data() + noteName.size(), note).ec !=
        std::errc()) {
        return std::nullopt;
    }
    start.arguments.assign(arguments.begin() + 4, arguments.end());
    exitNote = reinterpret_cast<HANDLE>(note);
    // On the thread that calls the libraries.
    if (const DWORD slot = FlsAlloc(noteExit); slot != FLS_OUT_OF_INDEXES) {
        FlsSetValue(slot, exitNote);
    }
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endWithException);
    endAbortsAsSuch();
    return start;
}

void endChild(int status) noexcept {
    std::fflush(stdout);
    std::fflush(stderr);
    for (;;) {
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    }
}

struct Children::Platform {
    HANDLE job = nullptr;
    bool inJob = false; // the checker itself, so that every process it starts is in the job
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    struct Running {
        HANDLE process;
        HANDLE exited; // its exit note
    };
    std::map<ChildId, Running> running;
};

bool standardStreamsReady() noexcept {
    // The pipes of the sweep are handles of their own and never take a stream's place.
    return _get_osfhandle(_fileno(stdout)) != -1;
}

unsigned processorsAvailable() noexcept {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

Children::Children() : platform_(std::make_unique<Platform>()) {
    Platform& p = *platform_;
    p.job = CreateJobObjectW(nullptr, nullptr);
    if (p.job == nullptr) {
        error_ = "cannot make a job object: " + systemMessage(GetLastError());
        return;
    }
    // The job ends with the checker, whatever ends it, and takes every process in it along.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (SetInformationJobObject(p.job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ==
        0) {
        error_ = "cannot set up a job object: " + systemMessage(GetLastError());
        return;
    }
    // In the job itself, the checker starts every child in it: no child can escape it, not even
    // when the checker is killed between starting a child and putting it there. Where the
    // checker cannot join (an older system, inside a job that allows no other), each child is
    // put in the job before it runs.
    p.inJob = AssignProcessToJobObject(p.job, GetCurrentProcess()) != 0;
    // The children inherit the pipe and their memory, never the checker's own standard
    // handles: a process that a library starts would hold the checker's output open.
    for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (HANDLE handle = GetStdHandle(stream);
            handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
        }
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (CreatePipe(&p.outputRead, &p.outputWrite, &inherited, 0) == 0) {
        error_ = "cannot make a pipe: " + systemMessage(GetLastError());
        return;
    }
    SetHandleInformation(p.outputRead, HANDLE_FLAG_INHERIT, 0);
}

Children::~Children() {
    endAll();
    Platform& p = *platform_;
    for (HANDLE handle : {p.outputRead, p.outputWrite}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
    // Closing the job would end every process in it, the checker among them: the system
    // closes it when the checker ends.
    if (p.job != nullptr && !p.inJob) {
        CloseHandle(p.job);
    }
}

bool Children::ready() const noexcept {
    return error_.empty();
}

std::optional<ChildId> Children::start(const Options& /*options*/, SharedMemory& memory,
                                       const ChildTask& task) {
    Platform& p = *platform_;
    const std::wstring program = programPath();
    std::wstring line =
        quotedWord(program) + L" " + wide(childOption) + L" " + wide(memory.name()) + L" ";
    for (std::size_t i = 0; i < task.numbers.size(); ++i) {
        line += (i == 0 ? L"" : L",") + std::to_wstring(task.numbers[i]);
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE exited = CreateEventW(&inherited, TRUE, FALSE, nullptr);
    if (exited == nullptr) {
        error_ = "cannot make an event: " + systemMessage(GetLastError());
        return std::nullopt;
    }
    line += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(exited));
    // The checker's words as it read them, quoted: nothing in them is expanded again.
    line += quotedArguments();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = p.outputWrite;
    startup.hStdError = p.outputWrite;
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                       &process) == 0) {
        error_ = "cannot start a process: " + systemMessage(GetLastError());
        CloseHandle(exited);
        return std::nullopt;
    }
    if (!p.inJob && AssignProcessToJobObject(p.job, process.hProcess) == 0) {
        error_ = "cannot put a process in the job: " + systemMessage(GetLastError());
        TerminateProcess(process.hProcess, killedStatus);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        CloseHandle(exited);
        return std::nullopt;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    const ChildId id = process.dwProcessId;
    p.running[id] = {process.hProcess, exited};
    return id;
}

std::optional<std::pair<ChildId, End>> Children::ended() {
    for (auto it = platform_->running.begin(); it != platform_->running.end(); ++it) {
        const Platform::Running child = it->second;
        if (WaitForSingleObject(child.process, 0) != WAIT_OBJECT_0) {
            continue;
        }
        DWORD code = 0;
        GetExitCodeProcess(child.process, &code);
        const bool ranExit = WaitForSingleObject(child.exited, 0) == WAIT_OBJECT_0;
        CloseHandle(child.process);
        CloseHandle(child.exited);
        const ChildId id = it->first;
        platform_->running.erase(it);
        const bool crashed = !ranExit && isException(code) && code != killedStatus;
        return std::pair{
            id, End{crashed ? Ending::crashed : Ending::ended, static_cast<std::int32_t>(code)}};
    }
    return std::nullopt;
}

void Children::kill(ChildId child) noexcept {
    if (const auto it = platform_->running.find(child); it != platform_->running.end()) {
        TerminateProcess(it->second.process, killedStatus);
    }
}

// Not known here: the time limits count wall-clock time.
std::optional<Children::Scheduling> Children::scheduling(ChildId /*child*/) const noexcept {
    return std::nullopt;
}

void Children::readOutput(std::chrono::milliseconds time) noexcept {
    HANDLE pipe = platform_->outputRead;
    if (pipe == nullptr) {
        Sleep(static_cast<DWORD>(time.count()));
        return;
    }
    for (int round = 0; round < 2; ++round) {
        for (;;) {
            DWORD available = 0;
            if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0 ||
                available == 0) {
                break;
            }
            std::array<char, 65536> buffer{};
            DWORD got = 0;
            if (ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) ==
                    0 ||
                got == 0) {
                break;
            }
            take(buffer.data(), got);
        }
        if (round == 0 && time.count() > 0) {
            Sleep(static_cast<DWORD>(time.count()));
        }
    }
}

void Children::endAll() noexcept {
    Platform& p = *platform_;
    if (p.inJob) {
        // Whatever the children started ends with the checker, when the system closes the job.
        for (const auto& [id, child] : p.running) {
            TerminateProcess(child.process, killedStatus);
        }
    } else if (p.job != nullptr) {
        TerminateJobObject(p.job, killedStatus);
    }
    for (auto& [id, child] : p.running) {
        WaitForSingleObject(child.process, 2000);
        CloseHandle(child.process);
        CloseHandle(child.exited);
    }
    p.running.clear();
    readOutput(std::chrono::milliseconds(0));
}

} // namespace check
