// Reading and writing the table files.
#include "tablebase/file.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stores one endgame table per file and maps it back for probing. A write computes the checksum,
// fills the header, sends header and values to a temporary file and renames that over the target.
// A mapping goes the other way: size, header and checksum must agree with the layout before the
// slot's values pointer is set. Both directions share the byte helpers and the fixed header
// offsets, so a changed offset has to be changed on both sides.
constexpr char magic[8] = {'K', 'e', 't', 'r', 'i', 'l', 'T', 'B'};

// Shifts the lowest byte out first, so the file has the same bytes on any host: 0x01020304 is
// stored as 04 03 02 01.
void put_u32(uint8_t *at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u64(uint8_t *at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get_u32(const uint8_t *at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
}
uint64_t get_u64(const uint8_t *at) {
    uint64_t v = 0;
    // The byte is widened before the shift; as a plain int it could not be shifted by 32 or more.
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

// The header a table's file must begin with, but for the checksum and the
// longest mate; true when header matches the layout there.
bool header_matches(const uint8_t *header, const TableLayout &layout) {
    if (std::memcmp(header, magic, 8) != 0) return false;
    if (get_u32(header + 8) != tb_format_version) return false;
    if (get_u32(header + 12) != static_cast<uint32_t>(layout.men)) return false;
    char name[tb_name_size] = {};
    std::memcpy(name, header + 16, tb_name_size);
    if (std::memcmp(name, layout.name, tb_name_size) != 0) return false;
    return get_u64(header + 32) == layout.size;
}

// The header's fields a table's file must hold, and the checksum of its
// values; true when the mapped file is that table, whole.
bool mapping_holds(const MappedFile &file, const TableLayout &layout) {
    // The size is compared first because the two later tests read the header and layout.size
    // values from the mapping; the checksum, which walks every value, comes last.
    return file.size == tb_header_size + layout.size && header_matches(file.bytes, layout) &&
           tb_checksum(file.bytes + tb_header_size, layout.size) == get_u64(file.bytes + 40);
}

} // namespace

uint64_t tb_checksum(const uint8_t *values, uint64_t size) {
    uint64_t hash = 14695981039346656037ull;
    uint64_t i = 0;
    // Whole eight-byte words first, then the rest byte by byte: 20 bytes make two words and four
    // single steps. Writer and reader both depend on this split.
    for (; i + 8 <= size; i += 8) {
        hash ^= get_u64(values + i);
        hash *= 1099511628211ull;
    }
    for (; i < size; ++i) {
        hash ^= values[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

void tb_file_name(int number, char *name, int name_size) {
    std::snprintf(name, static_cast<size_t>(name_size), "%s.ktb", tb_layouts[number].name);
}

bool tb_write_table(const char *directory, int number, const uint8_t *values, int longest) {
    const TableLayout &layout = tb_layouts[number];
    char file_name[64];
    tb_file_name(number, file_name, sizeof file_name);
    char path[unique_file_name_size];
    char prefix[unique_file_name_size];
    const char *folder = directory != nullptr ? directory : ".";
    const int path_length = std::snprintf(path, sizeof path, "%s/%s", folder, file_name);
    const int prefix_length = std::snprintf(prefix, sizeof prefix, "%s.", path);
    // Testing the prefix covers the path too: a path cut to sizeof path - 1 characters gives a
    // prefix length of sizeof prefix, which fails here.
    if (path_length < 0 || prefix_length < 0 || static_cast<size_t>(prefix_length) >= sizeof prefix)
        return false;
    // Zeroed so that the bytes after the longest mate, which no line below sets, are the same in
    // each file.
    uint8_t header[tb_header_size] = {};
    std::memcpy(header, magic, 8);
    put_u32(header + 8, tb_format_version);
    put_u32(header + 12, static_cast<uint32_t>(layout.men));
    std::memcpy(header + 16, layout.name, tb_name_size);
    put_u64(header + 32, layout.size);
    put_u64(header + 40, tb_checksum(values, layout.size));
    put_u32(header + 48, static_cast<uint32_t>(longest));
    // written beside the old table into a file of this run's own and renamed
    // over it when whole: a run that fails or is stopped leaves the old one
    char temp_name[unique_file_name_size];
    FILE *file = create_unique_file(prefix, temp_name, sizeof temp_name);
    if (file == nullptr) return false;
    bool good = std::fwrite(header, 1, tb_header_size, file) == tb_header_size &&
                std::fwrite(values, 1, layout.size, file) == layout.size;
    // fclose stands before && so that the file is closed even after a short write; its result
    // counts because buffered bytes may fail only now.
    good = std::fclose(file) == 0 && good;
    if (good && rename_unique_file(temp_name, path)) return true;
    remove_unique_file(temp_name);
    return false;
}

bool tb_folder_writable(const char *directory) {
    char prefix[unique_file_name_size];
    const int length = std::snprintf(prefix, sizeof prefix, "%s/ketril_tbgen.",
                                     directory != nullptr ? directory : ".");
    if (length < 0 || static_cast<size_t>(length) >= sizeof prefix) return false;
    char name[unique_file_name_size];
    FILE *file = create_unique_file(prefix, name, sizeof name);
    if (file == nullptr) return false;
    const bool closed = std::fclose(file) == 0;
    remove_unique_file(name);
    return closed;
}

TableState tb_map_table(int number) {
    // Lets go of what the slot held before, since the mapping below overwrites slot.file.
    tb_release_table(number);
    char name[64];
    tb_file_name(number, name, sizeof name);
    TableSlot &slot = tb_tables[number];
    const MapOutcome outcome = map_regular_file(name, &slot.file);
    if (outcome == map_absent) return slot.state = table_absent;
    if (outcome != map_done || !mapping_holds(slot.file, tb_layouts[number])) {
        unmap_file(&slot.file);
        return slot.state = table_damaged;
    }
    // Points into the mapping, so the values last only as long as slot.file stays mapped.
    slot.values = slot.file.bytes + tb_header_size;
    slot.longest = static_cast<int>(get_u32(slot.file.bytes + 48));
    return slot.state = table_loaded;
}

void tb_drop_lost_table(int number) {
    char name[64];
    tb_file_name(number, name, sizeof name);
    std::fprintf(stderr, "Tablebase file %s was cut short; playing without it.\n", name);
    // kept mapped (a probe may still hold its address) until the next look
    tb_tables[number].state = table_damaged;
}
