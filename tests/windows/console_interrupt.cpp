// console_interrupt: runs a program in our console and interrupts it with
// Ctrl-C, as a person at the console does, at the moment the book builder
// has its temporary file open.
//
//   console_interrupt.exe <pattern> <program> [<argument>...]
//
// The program starts in our working directory, in our console (so this helper
// must run in one: under Wine, inside a terminal). We watch that directory for
// a file matching the pattern (e.g. "ketril.obk.*.tmp"); as soon as one
// appears, the program's main thread is held (so that the file cannot be
// finished and renamed meanwhile; released after fifteen seconds should the
// program still run) and a console Ctrl-C event goes to every process of the
// console, ourselves included (we ignore it). We then wait for
// the program to end and print one line:
//   "interrupted <file name> exit <code>"  the file was seen and Ctrl-C sent
//   "finished exit <code>"                 the program ended before a file was seen
// and end with 0, or with 2 when the program could not be started.
#include <windows.h>

#include <cstdio>
#include <cwchar>

// How long the program's main thread is held after the Ctrl-C.
constexpr DWORD hold_milliseconds = 15000;

// Our own Ctrl-C handler: the event is for the program, not for us. (A
// handler, not SetConsoleCtrlHandler(nullptr, TRUE), which children inherit.)
static BOOL WINAPI ignore_control(DWORD) {
    return TRUE;
}

// The command line after our own name and the pattern: the program and its
// arguments as typed.
static wchar_t *skip_words(wchar_t *line, int words) {
    for (int i = 0; i < words; ++i) {
        if (*line == L'"') {
            ++line;
            while (*line != L'\0' && *line != L'"')
                ++line;
            if (*line == L'"') ++line;
        } else {
            while (*line != L'\0' && *line != L' ' && *line != L'\t')
                ++line;
        }
        while (*line == L' ' || *line == L'\t')
            ++line;
    }
    return line;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_interrupt <pattern> <program> [<argument>...]\n");
        return 2;
    }
    const char *pattern = argv[1];
    SetConsoleCtrlHandler(ignore_control, TRUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, skip_words(GetCommandLineW(), 2), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "console_interrupt: CreateProcess failed (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    // watch for the file until the program ends (at most ten minutes)
    char seen[MAX_PATH] = "";
    const ULONGLONG deadline = GetTickCount64() + 600000;
    while (WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT && GetTickCount64() < deadline) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern, &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        FindClose(search);
        SuspendThread(child.hThread);
        std::snprintf(seen, sizeof seen, "%s", found.cFileName);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        // the program's handler runs in a thread of its own, which Wine may
        // be slow to start on a busy machine; should the main thread have
        // been held inside the file's lock, it must go on to let the handler
        // have it, but not before the handler has had ample time
        if (WaitForSingleObject(child.hProcess, hold_milliseconds) == WAIT_TIMEOUT)
            ResumeThread(child.hThread);
        break;
    }
    if (WaitForSingleObject(child.hProcess, 30000) == WAIT_TIMEOUT) {
        // the interrupt did not end it: say so and end it ourselves
        std::printf("not ended by the interrupt\n");
        TerminateProcess(child.hProcess, 3);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    if (seen[0] != '\0')
        std::printf("interrupted %s exit %lu\n", seen, static_cast<unsigned long>(code));
    else
        std::printf("finished exit %lu\n", static_cast<unsigned long>(code));
    std::fflush(stdout);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return 0;
}
