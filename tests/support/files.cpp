// Scratch folders through std::filesystem, so that they work alike on every
// platform the tests run on.
#include "support/files.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The base of the scratch folders: TMPDIR when it is set (as on POSIX, and
// so that a test run can be pointed at a small disk), else the system's.
static fs::path temporary_base() {
    const char *base = std::getenv("TMPDIR");
    if (base != nullptr && *base != '\0') return fs::path(base);
    std::error_code error;
    fs::path system = fs::temp_directory_path(error);
    return error ? fs::path(".") : system;
}

std::string make_temp_directory() {
    const fs::path base = temporary_base();
    // a name of this call's own: the clock's ticks and a counter; creating
    // it fails when another process took the same name first, and the next
    // name is tried
    static unsigned counter = 0;
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path candidate = base / ("ketril-test-" + std::to_string(ticks % 1000000007ull) +
                                           "-" + std::to_string(++counter));
        std::error_code error;
        if (fs::create_directory(candidate, error)) return candidate.string();
        if (error) return std::string(); // a base that cannot hold folders
    }
    return std::string();
}

bool remove_directory_tree(const std::string &path) {
    if (path.empty()) return false;
    std::error_code error;
    fs::remove_all(fs::path(path), error);
    return !error && !fs::exists(fs::path(path), error);
}

bool enter_scratch_directory(ScratchDirectory *scratch) {
    std::error_code error;
    const fs::path saved = fs::current_path(error);
    if (error) return false;
    scratch->path = make_temp_directory();
    if (scratch->path.empty()) return false;
    fs::current_path(fs::path(scratch->path), error);
    if (error) {
        remove_directory_tree(scratch->path);
        scratch->path.clear();
        return false;
    }
    scratch->saved = saved.string();
    return true;
}

bool leave_scratch_directory(ScratchDirectory *scratch) {
    if (scratch->path.empty()) return false;
    std::error_code error;
    fs::current_path(fs::path(scratch->saved), error);
    const bool back = !error;
    const bool removed = remove_directory_tree(scratch->path);
    scratch->path.clear();
    return back && removed;
}

std::vector<std::string> list_directory(const std::string &path) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(path), error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
