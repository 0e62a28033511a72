// Reading and writing the table files.
#include "tablebase/file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char magic[8] = {'K', 'e', 't', 'r', 'i', 'l', 'T', 'B'};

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

// Reads the whole file of a table: its values in a new block (nullptr when
// the file is missing, short, long, or its header or checksum is wrong) and
// whether the file was there at all.
uint8_t *read_table(int number, bool *present, int *longest) {
    const TableLayout &layout = tb_layouts[number];
    char name[64];
    tb_file_name(number, name, sizeof name);
    *present = false;
    FILE *file = std::fopen(name, "rb");
    if (file == nullptr) return nullptr;
    *present = true;
    uint8_t header[tb_header_size];
    uint8_t *values = nullptr;
    bool good = std::fread(header, 1, tb_header_size, file) == tb_header_size &&
                header_matches(header, layout);
    if (good) {
        values = static_cast<uint8_t *>(std::malloc(layout.size));
        good = values != nullptr && std::fread(values, 1, layout.size, file) == layout.size &&
               std::fgetc(file) == EOF && tb_checksum(values, layout.size) == get_u64(header + 40);
    }
    std::fclose(file);
    if (!good) {
        std::free(values);
        return nullptr;
    }
    *longest = static_cast<int>(get_u32(header + 48));
    return values;
}

} // namespace

uint64_t tb_checksum(const uint8_t *values, uint64_t size) {
    uint64_t hash = 14695981039346656037ull;
    uint64_t i = 0;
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
    char path[4096];
    if (directory != nullptr)
        std::snprintf(path, sizeof path, "%s/%s", directory, file_name);
    else
        std::snprintf(path, sizeof path, "%s", file_name);
    uint8_t header[tb_header_size] = {};
    std::memcpy(header, magic, 8);
    put_u32(header + 8, tb_format_version);
    put_u32(header + 12, static_cast<uint32_t>(layout.men));
    std::memcpy(header + 16, layout.name, tb_name_size);
    put_u64(header + 32, layout.size);
    put_u64(header + 40, tb_checksum(values, layout.size));
    put_u32(header + 48, static_cast<uint32_t>(longest));
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    bool good = std::fwrite(header, 1, tb_header_size, file) == tb_header_size &&
                std::fwrite(values, 1, layout.size, file) == layout.size;
    return std::fclose(file) == 0 && good;
}

TableState tb_check_file(int number) {
    bool present = false;
    int longest = 0;
    uint8_t *values = read_table(number, &present, &longest);
    if (values == nullptr) return present ? table_damaged : table_absent;
    std::free(values);
    tb_tables[number].longest = longest;
    return table_found;
}

void tb_load_table(int number) {
    TableSlot &slot = tb_tables[number];
    bool present = false;
    int longest = 0;
    slot.values = read_table(number, &present, &longest);
    if (slot.values == nullptr) {
        char name[64];
        tb_file_name(number, name, sizeof name);
        std::fprintf(stderr, "Tablebase file %s is damaged; playing without it.\n", name);
        slot.state = table_damaged;
        return;
    }
    slot.longest = longest;
    slot.state = table_loaded;
}
