// POSIX implementations of the clock, input-polling, signal and file services.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

WallTime get_wall_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return WallTime{static_cast<int64_t>(now.tv_sec), static_cast<int>(now.tv_nsec / 1000000)};
}

int64_t elapsed_centiseconds(const WallTime &start, const WallTime &now) {
    // The millisecond difference may be negative; C++ division truncates
    // toward zero, as the clock rule wants.
    return 100 * (now.seconds - start.seconds) + (now.milliseconds - start.milliseconds) / 10;
}

int64_t millisecond_clock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t calendar_seconds() {
    return static_cast<int64_t>(time(nullptr));
}

void init_standard_streams() {
    // A front end that goes away must not kill us in the middle of a write:
    // the failed write is noticed by the command loop, which then shuts down.
    signal(SIGPIPE, SIG_IGN);
}

// Bytes that stdio has already taken from the descriptor but nobody has read.
static int stdin_buffered_bytes() {
#ifdef __GLIBC__
    return static_cast<int>(stdin->_IO_read_end - stdin->_IO_read_ptr);
#else
    return 0;
#endif
}

unsigned input_pending() {
    int buffered = stdin_buffered_bytes();
    if (buffered > 0) return static_cast<unsigned>(buffered);
    pollfd request{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&request, 1, 0);
    if (ready < 0) return 1; // a descriptor that cannot be asked counts as input
    if (ready == 0) return 0;
    // Readable data, end of input, a hang-up or an error: all end the search,
    // and the driver then reads (or finds the end of) the input.
    return 1;
}

void ignore_interrupt_signal() {
    signal(SIGINT, SIG_IGN);
}

// The file that a termination signal is to remove: its name, and whether it
// is set (both written only while those signals are blocked).
static char unique_file_name[unique_file_name_size];
static volatile sig_atomic_t unique_file_armed = 0;

// The signals that end a run and remove its unique file first.
constexpr int removal_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The handler: removes the armed file, then lets the signal end the process.
static void remove_file_and_die(int signal_number) {
    if (unique_file_armed) unlink(unique_file_name);
    // the handler was reset on entry: the signal, raised again, takes its
    // default action once the handler returns and unblocks it
    raise(signal_number);
}

// Holds back the removal signals; *saved receives the mask to put back.
static void block_removal_signals(sigset_t *saved) {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal_number : removal_signals)
        sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, saved);
}

// Installs remove_file_and_die for each removal signal left at its default.
static void install_removal_handlers() {
    for (int signal_number : removal_signals) {
        struct sigaction current {};
        // an ignored signal stays ignored, one handled elsewhere stays theirs
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = remove_file_and_die;
        sigemptyset(&action.sa_mask);
        for (int other : removal_signals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

FILE *create_unique_file(const char *prefix, char *name, size_t name_size) {
    install_removal_handlers();
    const long pid = static_cast<long>(getpid());
    for (int attempt = 0; attempt < unique_file_attempts; ++attempt) {
        int length = attempt == 0
                         ? std::snprintf(name, name_size, "%s%ld.tmp", prefix, pid)
                         : std::snprintf(name, name_size, "%s%ld-%d.tmp", prefix, pid, attempt);
        if (length < 0 || static_cast<size_t>(length) >= name_size ||
            static_cast<size_t>(length) >= sizeof unique_file_name)
            return nullptr;
        // created and armed with the signals held back, so that a signal
        // never finds a file it does not know of, nor removes another's
        sigset_t saved;
        block_removal_signals(&saved);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::memcpy(unique_file_name, name, static_cast<size_t>(length) + 1);
            unique_file_armed = 1;
        }
        const int open_error = errno;
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        if (fd >= 0) {
            FILE *file = fdopen(fd, "wb");
            if (file == nullptr) {
                close(fd);
                remove_unique_file(name);
            }
            return file;
        }
        if (open_error != EEXIST) return nullptr;
    }
    return nullptr;
}

bool rename_unique_file(const char *name, const char *to) {
    sigset_t saved;
    block_removal_signals(&saved);
    const bool renamed = std::rename(name, to) == 0;
    if (renamed) unique_file_armed = 0;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return renamed;
}

void remove_unique_file(const char *name) {
    sigset_t saved;
    block_removal_signals(&saved);
    std::remove(name);
    unique_file_armed = 0;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void ignore_file_size_signal() {
    signal(SIGXFSZ, SIG_IGN);
}

void *allocate_table_memory(uint64_t bytes) {
    constexpr uint64_t large_page = uint64_t{1} << 21;
    if (bytes < large_page) return std::malloc(bytes);
    // aligned_alloc wants a whole number of alignment units
    const uint64_t rounded = (bytes + large_page - 1) & ~(large_page - 1);
    void *memory = std::aligned_alloc(large_page, rounded);
#ifdef MADV_HUGEPAGE
    if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void free_table_memory(void *memory) {
    std::free(memory);
}

// The mappings whose file may be cut short under them: where each lies, and
// whether a page of it was lost. Written by the program with SIGBUS held
// back, read by the handler.
struct GuardedMapping {
    const uint8_t *start;
    uint64_t size;
    volatile sig_atomic_t lost;
};
constexpr int guarded_mapping_slots = 1024;
static GuardedMapping guarded_mappings[guarded_mapping_slots];
static struct sigaction earlier_bus_action;
static uintptr_t mapping_page_size = 0;

// SIGBUS: a read of a guarded mapping beyond its file's end gets a page of
// mapped_file_lost_byte in its place and is done again; any other goes to
// the action there was before.
static void replace_lost_page(int signal_number, siginfo_t *info, void *context) {
    const uint8_t *address = static_cast<const uint8_t *>(info->si_addr);
    for (GuardedMapping &mapping : guarded_mappings) {
        if (mapping.start == nullptr || address < mapping.start ||
            address >= mapping.start + mapping.size)
            continue;
        void *page = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(address) &
                                              ~(mapping_page_size - 1));
        void *patch = mmap(page, mapping_page_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (patch == MAP_FAILED) break;
        std::memset(patch, mapped_file_lost_byte, mapping_page_size);
        mprotect(patch, mapping_page_size, PROT_READ);
        mapping.lost = 1;
        return;
    }
    // not a table's page: the fault, once more, meets the earlier action
    sigaction(signal_number, &earlier_bus_action, nullptr);
    (void)context;
}

// Adds a mapping to the guarded ones; its place plus one, or 0 when all are
// taken (it is then mapped unguarded).
static int guard_mapping(const uint8_t *start, uint64_t size) {
    if (mapping_page_size == 0) {
        mapping_page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = replace_lost_page;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO;
        sigaction(SIGBUS, &action, &earlier_bus_action);
    }
    sigset_t bus, saved;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    sigprocmask(SIG_BLOCK, &bus, &saved);
    int place = 0;
    for (int i = 0; i < guarded_mapping_slots && place == 0; ++i) {
        if (guarded_mappings[i].start != nullptr) continue;
        guarded_mappings[i].size = size;
        guarded_mappings[i].lost = 0;
        guarded_mappings[i].start = start;
        place = i + 1;
    }
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return place;
}

MapOutcome map_regular_file(const char *name, MappedFile *file) {
    *file = MappedFile{};
    // the kind first, so that a FIFO or a device is not even opened
    struct stat info {};
    if (stat(name, &info) != 0) return errno == ENOENT ? map_absent : map_refused;
    if (!S_ISREG(info.st_mode)) return map_refused;
    // opened without blocking and checked again: the name may have been
    // given to a FIFO between the two
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? map_absent : map_refused;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        close(fd);
        return map_refused;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > 0) {
        void *bytes = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
        if (bytes == MAP_FAILED) {
            close(fd);
            return map_refused;
        }
        file->bytes = static_cast<const uint8_t *>(bytes);
        file->size = size;
        file->guard = guard_mapping(file->bytes, size);
    }
    // the mapping keeps the file; the descriptor is not needed
    close(fd);
    return map_done;
}

void unmap_file(MappedFile *file) {
    if (file->guard > 0) guarded_mappings[file->guard - 1].start = nullptr;
    if (file->bytes != nullptr)
        munmap(const_cast<uint8_t *>(file->bytes), static_cast<size_t>(file->size));
    *file = MappedFile{};
}

bool mapping_lost(const MappedFile &file) {
    return file.guard > 0 && guarded_mappings[file.guard - 1].lost != 0;
}
