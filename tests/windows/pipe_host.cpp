// pipe_host: starts a Windows program the way WinBoard starts an engine, with
// anonymous pipes from CreatePipe as its standard input and output, and
// relays between those pipes and its own standard streams.
//
//   pipe_host.exe <program> [<argument>...]
//
// The program runs in the working directory of pipe_host with the rest of
// the command line as typed. Our standard input goes to the program's input
// pipe as it comes and the pipe is closed at our end of input; its output
// pipe goes to our standard output as it comes, byte for byte (no line-end
// translation, nothing held back); its standard error is our own. pipe_host
// ends with the program's exit code. The program is kept in a job that ends
// it should pipe_host itself be ended first, so that it never outlives us.
//
// Why: under Wine a Windows program whose standard input is a Unix pipe
// cannot ask that pipe how many bytes it holds (PeekNamedPipe fails), and an
// engine polling its input would see input waiting at every check; behind
// pipes of Windows' own, as under WinBoard, the question is answered.
#include <windows.h>

#include <cstdio>

// Both ends of the pipe that feeds the program's standard input.
static HANDLE child_input_read = nullptr;
static HANDLE child_input_write = nullptr;

// The command line after our own program name (quoted or not) and the blanks
// that follow it: the program to start and its arguments, as typed.
static wchar_t *command_after_own_name() {
    wchar_t *line = GetCommandLineW();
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
    return line;
}

// Writes all of buffer[0..size) to handle; false when the other side is gone.
static bool write_all(HANDLE handle, const char *buffer, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, buffer, size, &written, nullptr) || written == 0) return false;
        buffer += written;
        size -= written;
    }
    return true;
}

// The input relay's thread: our standard input to the program's input pipe
// until our input ends (or the program stops reading), then closes the pipe
// so that the program sees the end of its input.
static DWORD WINAPI relay_input(void *) {
    HANDLE own_input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(own_input, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        if (!write_all(child_input_write, buffer, got)) break;
    }
    CloseHandle(child_input_write);
    return 0;
}

// Prints the reason to our standard error and ends with exit code 127 (the
// program could not be started).
static int fail(const char *what) {
    std::fprintf(stderr, "pipe_host: %s failed (error %lu)\n", what,
                 static_cast<unsigned long>(GetLastError()));
    return 127;
}

int main() {
    wchar_t *command = command_after_own_name();
    if (*command == L'\0') {
        std::fprintf(stderr, "usage: pipe_host <program> [<argument>...]\n");
        return 2;
    }

    // the program's ends inheritable, ours not
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_output_read = nullptr, child_output_write = nullptr;
    if (!CreatePipe(&child_input_read, &child_input_write, &inheritable, 0))
        return fail("CreatePipe");
    if (!CreatePipe(&child_output_read, &child_output_write, &inheritable, 0))
        return fail("CreatePipe");
    SetHandleInformation(child_input_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(child_output_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE child_error = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                         &child_error, 0, TRUE, DUPLICATE_SAME_ACCESS))
        child_error = child_output_write; // no standard error of our own: the output takes it

    // a job that ends the program when its last handle, ours, is closed
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input_read;
    startup.hStdOutput = child_output_write;
    startup.hStdError = child_error;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &child))
        return fail("CreateProcess");
    if (job != nullptr) AssignProcessToJobObject(job, child.hProcess);
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    // only the program holds these now: its end of input and output are its own
    CloseHandle(child_input_read);
    CloseHandle(child_output_write);
    if (child_error != child_output_write) CloseHandle(child_error);

    HANDLE input_thread = CreateThread(nullptr, 0, relay_input, nullptr, 0, nullptr);
    if (input_thread == nullptr) CloseHandle(child_input_write);

    // output relay: what the program writes, as it comes
    HANDLE own_output = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(child_output_read, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        if (!write_all(own_output, buffer, got)) break; // nobody reads us any more
    }
    // The program's output pipe closed: its next write fails, as it would
    // on a pipe whose reader has gone.
    CloseHandle(child_output_read);

    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exit_code = 1;
    GetExitCodeProcess(child.hProcess, &exit_code);
    CloseHandle(child.hProcess);
    std::fflush(stderr);
    // ends the input relay too, blocked as it may be in a read
    ExitProcess(exit_code);
}
