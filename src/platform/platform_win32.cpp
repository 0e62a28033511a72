// Win32 implementations of the clock, input-polling, console-control and
// file services, through the Windows API under its own names.
#include "platform/platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// 100-nanosecond intervals from 1601-01-01 (the system time's epoch) to
// 1970-01-01 (the calendar epoch the clock readings count from).
constexpr uint64_t file_time_epoch_offset = 116444736000000000ULL;

WallTime get_wall_time() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks =
        ((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) - file_time_epoch_offset;
    const uint64_t milliseconds = ticks / 10000;
    return WallTime{static_cast<int64_t>(milliseconds / 1000),
                    static_cast<int>(milliseconds % 1000)};
}

int64_t elapsed_centiseconds(const WallTime &start, const WallTime &now) {
    // The millisecond difference may be negative; C++ division truncates
    // toward zero, as the clock rule wants.
    return 100 * (now.seconds - start.seconds) + (now.milliseconds - start.milliseconds) / 10;
}

int64_t millisecond_clock() {
    LARGE_INTEGER frequency{}, count{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    // seconds and the remainder apart, so that the product cannot overflow
    const int64_t whole = count.QuadPart / frequency.QuadPart;
    const int64_t rest = count.QuadPart % frequency.QuadPart;
    return whole * 1000 + rest * 1000 / frequency.QuadPart;
}

int64_t calendar_seconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

void init_standard_streams() {
    // Binary mode: a line feed goes out as a line feed, not CR LF, so the
    // output is byte for byte the same as elsewhere, and the input's bytes
    // reach the line reader as they were sent (it drops a CR before the LF).
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

unsigned input_pending() {
    // What the first call learns about standard input, kept for every later one.
    static bool initialised = false;
    static HANDLE input_handle = nullptr;
    static bool is_pipe = false;
    if (!initialised) {
        initialised = true;
        input_handle = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        is_pipe = !GetConsoleMode(input_handle, &mode);
        if (!is_pipe) {
            // A console: window-size and mouse events are no input for us,
            // and whatever was typed before the first poll is dropped.
            SetConsoleMode(input_handle,
                           mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
            FlushConsoleInputBuffer(input_handle);
        }
    }
    if (is_pipe) {
        DWORD available = 0;
        // a pipe that cannot be asked (broken, or no pipe at all) counts as input
        if (!PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr)) return 1;
        return static_cast<unsigned>(available);
    }
    DWORD events = 0;
    GetNumberOfConsoleInputEvents(input_handle, &events);
    // One event alone is the release of the key that started the search.
    return events > 1 ? static_cast<unsigned>(events) : 0;
}

void ignore_interrupt_signal() {
    // Ctrl-C from the front end's console no longer ends the process (its
    // children inherit this, as they would an ignored SIGINT).
    SetConsoleCtrlHandler(nullptr, TRUE);
}

// The file that an interrupt or a closing console is to remove, and whether it
// is set; both change only under unique_file_lock, as the console control
// handler runs in a thread of its own.
static char unique_file_name[unique_file_name_size];
static bool unique_file_armed = false;
static SRWLOCK unique_file_lock = SRWLOCK_INIT;
static bool control_handler_installed = false;

// The console control handler: Ctrl-C, Ctrl-Break, the console window closed,
// logoff and shutdown remove the armed file, then let the next handler (the
// system's, which ends the process) run.
static BOOL WINAPI remove_file_on_control(DWORD control_type) {
    switch (control_type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        AcquireSRWLockExclusive(&unique_file_lock);
        // the file was opened with sharing for deletion: it goes as soon as
        // the process ends and closes it
        if (unique_file_armed) DeleteFileA(unique_file_name);
        unique_file_armed = false;
        ReleaseSRWLockExclusive(&unique_file_lock);
        break;
    default:
        break;
    }
    return FALSE;
}

FILE *create_unique_file(const char *prefix, char *name, size_t name_size) {
    if (!control_handler_installed) {
        SetConsoleCtrlHandler(remove_file_on_control, TRUE);
        control_handler_installed = true;
    }
    const unsigned long pid = static_cast<unsigned long>(GetCurrentProcessId());
    for (int attempt = 0; attempt < unique_file_attempts; ++attempt) {
        int length = attempt == 0
                         ? std::snprintf(name, name_size, "%s%lu.tmp", prefix, pid)
                         : std::snprintf(name, name_size, "%s%lu-%d.tmp", prefix, pid, attempt);
        if (length < 0 || static_cast<size_t>(length) >= name_size ||
            static_cast<size_t>(length) >= sizeof unique_file_name)
            return nullptr;
        // created and armed under the lock, so that the handler never finds
        // a file it does not know of, nor removes another's
        AcquireSRWLockExclusive(&unique_file_lock);
        HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD open_error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (handle != INVALID_HANDLE_VALUE) {
            std::memcpy(unique_file_name, name, static_cast<size_t>(length) + 1);
            unique_file_armed = true;
        }
        ReleaseSRWLockExclusive(&unique_file_lock);
        if (handle != INVALID_HANDLE_VALUE) {
            const int fd =
                _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
            FILE *file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
            if (file == nullptr) {
                if (fd >= 0)
                    _close(fd);
                else
                    CloseHandle(handle);
                remove_unique_file(name);
            }
            return file;
        }
        if (open_error != ERROR_FILE_EXISTS && open_error != ERROR_ALREADY_EXISTS) return nullptr;
    }
    return nullptr;
}

bool rename_unique_file(const char *name, const char *to) {
    // rename() refuses an existing target here: MoveFileEx replaces it, and
    // returns only once the move has reached the disk. While another process
    // replaces or reads the same book, Windows refuses the replacement for a
    // moment (access denied, sharing violation): that is tried again.
    constexpr int replace_attempts = 100;
    constexpr DWORD replace_pause_milliseconds = 10;
    for (int attempt = 0;; ++attempt) {
        AcquireSRWLockExclusive(&unique_file_lock);
        const bool renamed =
            MoveFileExA(name, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        const DWORD error = renamed ? 0 : GetLastError();
        if (renamed) unique_file_armed = false;
        ReleaseSRWLockExclusive(&unique_file_lock);
        if (renamed) return true;
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            attempt + 1 >= replace_attempts)
            return false;
        Sleep(replace_pause_milliseconds);
    }
}

void remove_unique_file(const char *name) {
    AcquireSRWLockExclusive(&unique_file_lock);
    DeleteFileA(name);
    unique_file_armed = false;
    ReleaseSRWLockExclusive(&unique_file_lock);
}

void ignore_file_size_signal() {
    // Windows has no file-size signal: a write beyond what the disk holds
    // simply fails.
}

// Whether this process's token holds the privilege to lock pages in memory,
// which large pages need; when it does, it is switched on.
static bool enable_lock_memory_privilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = false;
    if (LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid)) {
        // succeeds without the privilege too, then saying ERROR_NOT_ALL_ASSIGNED
        if (AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr))
            enabled = GetLastError() == ERROR_SUCCESS;
    }
    CloseHandle(token);
    return enabled;
}

void *allocate_table_memory(uint64_t bytes) {
    if (bytes == 0) bytes = 1;
    // Large pages only where the account may have them: a process without
    // the privilege does not ask at all.
    const SIZE_T large_page = GetLargePageMinimum();
    static const bool may_lock_pages = large_page != 0 && enable_lock_memory_privilege();
    if (may_lock_pages && bytes >= large_page) {
        const uint64_t rounded = (bytes + large_page - 1) & ~(uint64_t{large_page} - 1);
        void *memory = VirtualAlloc(nullptr, static_cast<SIZE_T>(rounded),
                                    MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
        if (memory != nullptr) return memory;
    }
    return VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE | MEM_COMMIT,
                        PAGE_READWRITE);
}

void free_table_memory(void *memory) {
    if (memory != nullptr) VirtualFree(memory, 0, MEM_RELEASE);
}

MapOutcome map_regular_file(const char *name, MappedFile *file) {
    *file = MappedFile{};
    // the kind first: a folder is no table
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? map_absent
                                                                              : map_refused;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return map_refused;
    // others may read it, and rename or delete it (a new table renamed over
    // it while this one is mapped); nobody may write it meanwhile
    HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? map_absent
                                                                              : map_refused;
    }
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) ||
        size.QuadPart < 0) {
        CloseHandle(handle);
        return map_refused;
    }
    if (size.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingA(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
        void *bytes = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        // the view holds the mapping and the file open until it is unmapped
        if (mapping != nullptr) CloseHandle(mapping);
        if (bytes == nullptr) {
            CloseHandle(handle);
            return map_refused;
        }
        file->bytes = static_cast<const uint8_t *>(bytes);
        file->size = static_cast<uint64_t>(size.QuadPart);
    }
    CloseHandle(handle);
    return map_done;
}

void unmap_file(MappedFile *file) {
    if (file->bytes != nullptr) UnmapViewOfFile(file->bytes);
    *file = MappedFile{};
}

bool mapping_lost(const MappedFile &file) {
    // a mapped file cannot be cut short on Windows (SetEndOfFile refuses)
    (void)file;
    return false;
}
