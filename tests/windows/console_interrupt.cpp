// console_interrupt: runs a program in our console and interrupts it with
// Ctrl-C, as a person at the console does, while the book builder's
// temporary file stands written beside the old book, not yet renamed over it.
//
//   console_interrupt.exe <held file> <pattern> <program> [<argument>...]
//
// The program starts in our working directory, in our console (so this helper
// must run in one: under Wine, inside a terminal). We keep <held file> (the
// old book, e.g. "ketril.obk") open the whole time without sharing it for
// deletion, as another engine reading the book would: Windows then refuses to
// replace it, and the builder tries the rename again and again for a second
// or more. We watch the directory for a file matching the pattern (e.g.
// "ketril.obk.*.tmp"); once one is there and its writer has closed it (we can
// open it without sharing it for writing), the builder is in those attempts
// and a console Ctrl-C event goes to every process of the console, ourselves
// included (we ignore it). We then wait for the program to end and print one
// line:
//   "interrupted <file name> exit <code>"  the file was seen and Ctrl-C sent
//   "finished exit <code>"                 the program ended before that
// and end with 0, or with 2 when the held file cannot be opened or the
// program cannot be started.
//
// The program is never suspended to keep it there: under Wine a console
// control event is taken by the program's main thread (a Unix signal), which
// then starts the handler's thread; a suspended main thread starts none, and
// the moment it is let go the rest of the book was written before the handler
// ran.
#include <windows.h>

#include <cstdio>
#include <cwchar>

// How often the directory is looked at, and how long the program has to end
// after the Ctrl-C.
constexpr DWORD poll_milliseconds = 2;
constexpr DWORD end_milliseconds = 30000;

// Our own Ctrl-C handler: the event is for the program, not for us. (A
// handler, not SetConsoleCtrlHandler(nullptr, TRUE), which children inherit.)
static BOOL WINAPI ignore_control(DWORD) {
    return TRUE;
}

// The command line after our own name and the first words: the program and
// its arguments as typed.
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

// A file matching the pattern whose writer has closed it: its name in name.
static bool closed_file_matching(const char *pattern, char *name, size_t name_size) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    // refused (a sharing violation) while the writer has it open for writing
    HANDLE file = CreateFileA(found.cFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    std::snprintf(name, name_size, "%s", found.cFileName);
    return true;
}

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: console_interrupt <held file> <pattern> <program> [<argument>...]\n");
        return 2;
    }
    const char *held_name = argv[1];
    const char *pattern = argv[2];
    SetConsoleCtrlHandler(ignore_control, TRUE);
    HANDLE held = CreateFileA(held_name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "console_interrupt: cannot open %s (error %lu)\n", held_name,
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, skip_words(GetCommandLineW(), 3), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "console_interrupt: CreateProcess failed (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        CloseHandle(held);
        return 2;
    }
    // watch for the closed file until the program ends (at most ten minutes)
    char seen[MAX_PATH] = "";
    const ULONGLONG deadline = GetTickCount64() + 600000;
    while (WaitForSingleObject(child.hProcess, poll_milliseconds) == WAIT_TIMEOUT &&
           GetTickCount64() < deadline) {
        if (!closed_file_matching(pattern, seen, sizeof seen)) continue;
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        break;
    }
    if (WaitForSingleObject(child.hProcess, end_milliseconds) == WAIT_TIMEOUT) {
        // the interrupt did not end it: say so and end it ourselves
        std::printf("not ended by the interrupt\n");
        TerminateProcess(child.hProcess, 3);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    CloseHandle(held);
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
