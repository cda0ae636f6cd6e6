// Start-up to the first frame of Windows programs, under wine as on Windows: from the start of
// the process until it first waits for input with every message of its first frame handled
// (its windows painted), for each of the programs in turn, RUNS times, each time the other
// one first. first_frame RUNS PROGRAM... prints one line per program: its name, then the times
// in milliseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

namespace {

double startOnce(const wchar_t* program) {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
    const auto begin = std::chrono::steady_clock::now();
    if (CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &start, &process) == FALSE) {
        std::fprintf(stderr, "first_frame: cannot start %ls\n", program);
        std::exit(1);
    }
    const DWORD idle = WaitForInputIdle(process.hProcess, 30000);
    const auto end = std::chrono::steady_clock::now();
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (idle != 0) {
        std::fprintf(stderr, "first_frame: %ls showed no frame\n", program);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: first_frame RUNS PROGRAM...\n", stderr);
        return 2;
    }
    const int runs = _wtoi(argv[1]);
    const int programs = argc - 2;
    std::vector<std::vector<double>> times(static_cast<std::size_t>(programs));
    for (int round = -3; round < runs; ++round) {
        for (int i = 0; i < programs; ++i) {
            // Interleaved, the order turned round every round; three rounds to warm up first.
            const int which = round % 2 == 0 ? i : programs - 1 - i;
            const double ms = startOnce(argv[2 + which]);
            if (round >= 0) {
                times[static_cast<std::size_t>(which)].push_back(ms);
            }
        }
    }
    for (int i = 0; i < programs; ++i) {
        std::printf("%ls", argv[2 + i]);
        for (const double ms : times[static_cast<std::size_t>(i)]) {
            std::printf(" %.3f", ms);
        }
        std::printf("\n");
    }
    return 0;
}
