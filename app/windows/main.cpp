#include "Failure.h"
#include "Form1.h"
#include "Identity.h"
#include "ReportLines.h"
#include "StandardError.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int show) {
    connectStandardError();
    // Libraries that a library of ours needs come, like it, from the program's folder and the
    // system's, never from the current one.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&classes);
    try {
        Form1 form(instance);
        form.show(show);
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (form.window() == nullptr || IsDialogMessageW(form.window(), &message) == FALSE) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return form.exitStatus();
    } catch (const Failure& failure) {
        std::fputs(reportLines(identity::applicationTitle, failure.report()).c_str(), stderr);
        return EXIT_FAILURE;
    }
}
