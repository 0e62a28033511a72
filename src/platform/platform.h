// The few operating-system services the engine needs. The build picks one
// implementation: platform_posix.cpp (Linux) or platform_win32.cpp (Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int unique_file_attempts = 100;  // names tried by create_unique_file
constexpr int unique_file_name_size = 256; // longest name of a unique file, with its zero byte

// A wall-clock reading: whole seconds since the epoch and milliseconds 0..999.
struct WallTime {
    int64_t seconds;
    int milliseconds;
};

// The current wall-clock reading.
WallTime get_wall_time();
// Centiseconds from start to now: 100 * seconds difference + milliseconds
// difference / 10, truncating toward zero.
int64_t elapsed_centiseconds(const WallTime &start, const WallTime &now);
// A millisecond clock of elapsed real time (monotonic), for the nps report.
int64_t millisecond_clock();
// Calendar time in whole seconds (seeds the book probe).
int64_t calendar_seconds();
// Makes the standard streams ready before anything is written: a closed
// output pipe fails a write instead of ending the process, and the bytes
// written and read are the program's own (no line-end translation).
void init_standard_streams();
// Non-zero when input is waiting on standard input (POSIX: bytes in the
// stdio buffer or the descriptor, end of input, or a descriptor that cannot
// be asked; Windows: the bytes a pipe holds, 1 when it cannot be asked, or
// the console's input events when there are more than one).
unsigned input_pending();
// From now on the interrupt (SIGINT, or Ctrl-C at a Windows console) is ignored.
void ignore_interrupt_signal();

// Creates a file of a name no other file has (prefix, the process id, a
// number should that name be taken, and ".tmp": in the working directory,
// or the folder the prefix begins with; at most unique_file_name_size bytes),
// exclusively, so that no other run can share it, and opens it for binary
// writing; name receives its name. Until the file is renamed or removed
// below, a hang-up, interrupt, quit or termination signal removes it before
// the signal ends the process (a signal that is ignored or has a handler
// of its own is left as it is); on Windows Ctrl-C, Ctrl-Break and the
// console closing do. nullptr when no file can be created (an
// error other than a name taken, or all of unique_file_attempts names taken).
FILE *create_unique_file(const char *prefix, char *name, size_t name_size);
// Renames the file made by create_unique_file over to (replacing it in one
// step; on Windows written through to the disk); false on failure, when the
// file stays where it was.
bool rename_unique_file(const char *name, const char *to);
// Removes the file made by create_unique_file.
void remove_unique_file(const char *name);
// From now on a write beyond the file-size limit raises no signal (which
// would end the process silently); the write fails instead.
void ignore_file_size_signal();

// Memory for a large table read at random places (the transposition
// table), released with free_table_memory; nullptr when there is none. A
// table of 2 MB or more is aligned to 2 MB and the system is asked to back
// it with large pages where it can: a probe then rarely misses the address
// translation cache. Only the speed depends on whether it does. (Windows
// gives large pages only to an account allowed to lock pages in memory;
// without that privilege they are not asked for.)
void *allocate_table_memory(uint64_t bytes);
// Releases memory from allocate_table_memory (nothing for nullptr).
void free_table_memory(void *memory);

// A file mapped into memory for reading: its bytes (nullptr when it is
// empty) and their number. The mapping stays valid until unmap_file, however
// the file is renamed, replaced or removed meanwhile. On Windows no other
// process can shorten a mapped file. On POSIX one can cut it short in place
// (instead of writing a new file and renaming it over): a page beyond the new
// end then reads as mapped_file_lost_byte everywhere, where the system would
// end the process (SIGBUS), and mapping_lost says so from then on.
struct MappedFile {
    const uint8_t *bytes;
    uint64_t size;
    int guard; // the mapping's place among the guarded ones, plus one; 0: none
};
constexpr uint8_t mapped_file_lost_byte = 0xff;
// What map_regular_file found.
enum MapOutcome : int {
    map_absent = 0, // no file of that name
    map_done,       // mapped
    map_refused,    // not a regular file (a FIFO, a device, a directory), or unreadable
};
// Maps the whole of the regular file name, read only. The file's kind is
// checked before it is opened, and again on the open file, which is opened
// without waiting (a FIFO or a device is never waited on). *file is empty
// unless map_done.
MapOutcome map_regular_file(const char *name, MappedFile *file);
// Releases a mapping of map_regular_file (nothing for an empty one) and
// empties *file.
void unmap_file(MappedFile *file);
// Whether a page of the mapping was found cut off from its file since it was
// mapped (its bytes now read as mapped_file_lost_byte); always false on
// Windows.
bool mapping_lost(const MappedFile &file);
