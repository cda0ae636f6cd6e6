#pragma once

// The last words of a program whose outside code fails it in a way no failure report can
// follow. Once guarded, while an outside function runs, is looked up or a library loads
// (RunningCall.h), and in any thread but the window's (a library's own):
//   - a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) writes one line to standard
//     error, with async-signal-safe calls only, and then takes its default course, so that the
//     exit status still tells:
//       quarnel_test: DwordFromBytes(89, 198, 165, 33) in /lib/libquarnel.so crashed:
//       signal 11 (Segmentation fault)
//       quarnel_test: the load of /lib/libquarnel.so crashed: signal 6 (Aborted)
//     and on Windows an exception that nothing handles does the same, and ends the program
//     with its code as the exit status:
//       quarnel_test: DwordFromBytes(89, 198, 165, 33) in C:\quarnel_test\quarnel.dll
//       crashed: exception 0xC0000005 (access violation)
//   - exit() or quick_exit() writes one line and ends the program with status 70
//     (EX_SOFTWARE), not the status the library chose:
//       quarnel_test: Byte0(564512345) in /lib/libquarnel.so called exit(); ending with
//       status 70
//       quarnel_test: while binding Byte1 of /lib/libquarnel.so, the library crashed: signal
//       11 (Segmentation fault)
//       quarnel_test: code in a thread of a library called exit(); ending with status 70
// (each one line). Outside such code, signals and exits take their usual course.
namespace outside {

constexpr int exitedInsideStatus = 70;

// Installs the handlers, once; later calls do nothing. Call it before the first load.
void guardOutsideCode(const char* program) noexcept;

} // namespace outside
