// The table files where a user's folder holds surprises: a FIFO, a folder or
// a device under a table's name, at start-up and swapped in after it, a table
// cut short under the engine; and the
// generator stopped by a signal while it rewrites a set, refusing a folder it
// cannot write or a bad number, and naming the tables it could not write.
// POSIX only (FIFOs, signals, inotify).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <time.h>
#include <vector>

#include "position/keys.h"
#include "position/position.h"
#include "support/files.h"
#include "support/process.h"
#include "support/setup.h"
#include "tablebase/file.h"
#include "tablebase/generate.h"
#include "tablebase/index.h"
#include "tablebase/tablebase.h"

namespace {

namespace fs = std::filesystem;

std::string file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The ways a name can be no table: made by make(path).
struct OddKind {
    const char *what;
    bool (*make)(const std::string &path);
};
const OddKind odd_kinds[] = {
    {"a FIFO", [](const std::string &path) { return mkfifo(path.c_str(), 0644) == 0; }},
    {"a folder", [](const std::string &path) { return mkdir(path.c_str(), 0755) == 0; }},
    {"a device", [](const std::string &path) { return symlink("/dev/null", path.c_str()) == 0; }},
};

// Positions of two of the tables the fixture writes.
constexpr const char *queen_mates_in_one = "7k/8/6K1/8/8/8/8/1Q6"; // Qb8#
constexpr const char *rook_position = "8/8/8/8/8/8/8/k1K2R2";

class TableKinds : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(enter_scratch_directory(&scratch));
        directory = scratch.path;
        init_hash_keys();
        // the whole three-man set, so that none is missed
        for (const char *name : {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"}) {
            const int number = tb_layout_by_name(name);
            TableFigures figures{};
            ASSERT_TRUE(tb_generate(number, 2, &figures)) << name;
            ASSERT_TRUE(tb_write_table(directory.c_str(), number, tb_tables[number].values,
                                       figures.longest));
        }
        tables_enabled = true;
    }
    void TearDown() override {
        tb_release_all();
        if (!scratch.path.empty()) EXPECT_TRUE(leave_scratch_directory(&scratch));
    }
    std::string init_tables() {
        testing::internal::CaptureStderr();
        tablebase_init();
        return testing::internal::GetCapturedStderr();
    }
    // The probe of a position (white to move, no castling); -1000000 when
    // no table answers.
    static int probe(const char *placement) {
        EXPECT_TRUE(set_position(placement, white));
        mark_moved({e1, e8});
        int dtm = 0;
        return tablebase_probe(&dtm) ? dtm : -1000000;
    }
    std::string directory;
    ScratchDirectory scratch;
};

TEST_F(TableKinds, AnOddFileUnderATableNameIsDamagedAtStartUpAndNeverOpened) {
    for (const OddKind &kind : odd_kinds) {
        SCOPED_TRACE(kind.what);
        fs::rename("KRvK.ktb", "KRvK.keep");
        ASSERT_TRUE(kind.make("KRvK.ktb"));
        // a FIFO opened for reading would wait here for a writer for good
        const std::string report = init_tables();
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
        EXPECT_NE(report.find("1 damaged (KRvK.ktb)"), std::string::npos) << report;
        EXPECT_EQ(probe(queen_mates_in_one), 1);
        EXPECT_EQ(probe(rook_position), -1000000);
        tb_release_all();
        fs::remove("KRvK.ktb");
        fs::rename("KRvK.keep", "KRvK.ktb");
    }
}

TEST_F(TableKinds, AnOddFileSwappedInAfterStartUpIsNotSeenUntilTheNextLook) {
    ASSERT_EQ(init_tables(), "");
    const int rook_value = probe(rook_position);
    ASSERT_GT(rook_value, 0);
    for (const OddKind &kind : odd_kinds) {
        SCOPED_TRACE(kind.what);
        // swapped in as a new file would be: made beside it, renamed over it
        ASSERT_TRUE(kind.make("odd"));
        if (fs::is_directory(fs::symlink_status("odd"))) fs::remove("KRvK.ktb");
        fs::rename("odd", "KRvK.ktb");
        testing::internal::CaptureStderr();
        EXPECT_EQ(probe(rook_position), rook_value);
        EXPECT_EQ(probe(queen_mates_in_one), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // looked at again (a front end switching the tables on): reported
        const std::string report = init_tables();
        EXPECT_NE(report.find("1 damaged (KRvK.ktb)"), std::string::npos) << report;
        EXPECT_EQ(probe(rook_position), -1000000);
        // the good table back for the next kind
        fs::remove("KRvK.ktb");
        const int number = tb_layout_by_name("KRvK");
        TableFigures figures{};
        ASSERT_TRUE(tb_generate(number, 2, &figures));
        ASSERT_TRUE(tb_write_table(nullptr, number, tb_tables[number].values, figures.longest));
        ASSERT_EQ(init_tables(), "");
        ASSERT_EQ(probe(rook_position), rook_value);
    }
}

// A table cut short in place while the engine has it mapped (a copy over it
// with cp, say): where the system would end the process, the probe gets no
// answer from that table any more, reported once; the others answer on.
TEST_F(TableKinds, ATableCutShortUnderTheEngineIsDroppedWithOneLine) {
    ASSERT_EQ(init_tables(), "");
    ASSERT_GT(probe(rook_position), 0);
    fs::resize_file("KRvK.ktb", 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(probe(rook_position), -1000000);
    EXPECT_EQ(probe("8/8/8/3k4/8/8/8/K6R"), -1000000);
    EXPECT_EQ(probe(queen_mates_in_one), 1);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, "Tablebase file KRvK.ktb was cut short; playing without it.\n");
    // the next look finds it damaged
    EXPECT_NE(init_tables().find("1 damaged (KRvK.ktb)"), std::string::npos);
}

// The generator run in a folder of its own.
class GeneratorFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        directory = make_temp_directory();
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override {
        chmod(directory.c_str(), 0755);
        remove_directory_tree(directory);
    }
    static ProcessResult generate(const std::vector<std::string> &arguments) {
        ProcessOptions options;
        options.arguments = arguments;
        options.timeout_ms = 300000;
        return run_process(KETRIL_TBGEN, options);
    }
    // Every file of the folder and its bytes.
    std::map<std::string, std::string> folder_files() const {
        std::map<std::string, std::string> files;
        for (const std::string &name : list_directory(directory))
            files[name] = file_bytes(directory + "/" + name);
        return files;
    }
    std::string directory;
};

// The signals the generator is stopped by. The checked build (every assertion
// on, and the sanitizers of make test-sanitize) sends SIGTERM alone: the
// generator's own handler runs there, under the sanitizers, while a SIGKILL
// runs none of its code and would only repeat, several times slower, a
// generation the Release build's run already stops by SIGKILL.
#ifdef NDEBUG
constexpr int stop_signals[] = {SIGTERM, SIGKILL};
#else
constexpr int stop_signals[] = {SIGTERM};
#endif

// The set rewritten by a second run, stopped by SIGTERM or SIGKILL the moment
// it starts writing its largest table: every old table is there byte for
// byte, and SIGTERM leaves nothing else behind.
TEST_F(GeneratorFiles, KilledWhileRewritingASetItLeavesEveryOldTableWhole) {
    const std::vector<std::string> arguments = {"-j", "2",       "-samples", "100",
                                                "-o", directory, "KRvKN"};
    // the set as the generator writes it, built here (without its checks)
    init_hash_keys();
    for (const char *name : {"KRvK", "KNvK", "KRvKN"}) {
        const int number = tb_layout_by_name(name);
        TableFigures figures{};
        ASSERT_TRUE(tb_generate(number, 2, &figures)) << name;
        ASSERT_TRUE(
            tb_write_table(directory.c_str(), number, tb_tables[number].values, figures.longest));
    }
    tb_release_all();
    const std::map<std::string, std::string> old_set = folder_files();
    ASSERT_EQ(old_set.size(), 3u); // and KRvK, KNvK, which its captures lead into
    ASSERT_GT(old_set.at("KRvKN.ktb").size(), 5000000u);

    for (int signal_number : stop_signals) {
        SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGKILL");
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, directory.c_str(), IN_CREATE), 0);
        std::vector<char *> argv = {const_cast<char *>(KETRIL_TBGEN)};
        for (const std::string &word : arguments)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        // nothing buffered to be written twice, by the child too
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // the temporary file of the largest table appears: stop it there
        bool seen = false;
        int status = 0;
        bool exited = false;
        const long deadline = now_ms() + 240000;
        while (!seen && !exited && now_ms() < deadline) {
            pollfd request{watch, POLLIN, 0};
            if (poll(&request, 1, 50) > 0) {
                alignas(inotify_event) char events[4096];
                const ssize_t got = read(watch, events, sizeof events);
                for (ssize_t at = 0; at < got;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                    if (event->len > 0 && std::string(event->name).rfind("KRvKN.ktb.", 0) == 0)
                        seen = true;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (seen) kill(child, signal_number);
            if (!seen) exited = waitpid(child, &status, WNOHANG) == child;
        }
        if (!seen && !exited) kill(child, SIGKILL);
        if (!exited) waitpid(child, &status, 0);
        close(watch);
        EXPECT_TRUE(seen) << "no table was written beside its old file first";

        std::map<std::string, std::string> after = folder_files();
        for (const auto &[name, bytes] : old_set) {
            ASSERT_EQ(after.count(name), 1u) << name;
            EXPECT_TRUE(after[name] == bytes) << name << ": " << after[name].size() << " bytes";
            after.erase(name);
        }
        // what else is left: the killed run's temporary file at most
        if (signal_number == SIGTERM || !WIFSIGNALED(status)) {
            EXPECT_TRUE(after.empty()) << after.begin()->first;
        } else {
            EXPECT_LE(after.size(), 1u);
            for (const auto &entry : after) {
                EXPECT_EQ(entry.first.rfind("KRvKN.ktb.", 0), 0u) << entry.first;
                fs::remove(directory + "/" + entry.first);
            }
        }
    }
}

TEST_F(GeneratorFiles, AFolderItCannotWriteAndABadNumberAreRefusedBeforeAnyWork) {
    std::ofstream(directory + "/plain") << "a file, no folder";
    struct Case {
        std::vector<std::string> arguments;
        const char *message;
    };
    std::vector<Case> cases = {
        {{"-o", directory + "/plain/tables", "KQvK"}, "Can't write tables into folder"},
        {{"-o", directory, "-men", "abc"}, "Bad -men abc"},
        {{"-o", directory, "-men", "6"}, "Bad -men 6"},
        {{"-o", directory, "-men", "4x"}, "Bad -men 4x"},
        {{"-o", directory, "-j", "0", "KQvK"}, "Bad -j 0"},
        {{"-o", directory, "-samples", "many", "KQvK"}, "Bad -samples many"},
    };
    // a folder without write permission stops anyone but the superuser
    if (geteuid() != 0) {
        const std::string locked = directory + "/locked";
        fs::create_directory(locked);
        chmod(locked.c_str(), 0555);
        cases.push_back({{"-o", locked, "KQvK"}, "Can't write tables into folder"});
    }
    for (const Case &c : cases) {
        const ProcessResult result = generate(c.arguments);
        EXPECT_EQ(result.exit_code, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // nothing was built: not even the heading of the table of figures
        EXPECT_EQ(result.out, "") << c.message;
    }
    chmod((directory + "/locked").c_str(), 0755);
    EXPECT_EQ(list_directory(directory), (std::vector<std::string>{"plain"}));
    if (geteuid() != 0) fs::remove(directory + "/locked");
}

TEST_F(GeneratorFiles, ItNamesEveryTableItCouldNotWriteAndWritesTheRest) {
    // folders where two of the tables would go
    fs::create_directory(directory + "/KQvK.ktb");
    fs::create_directory(directory + "/KBvK.ktb");
    const ProcessResult result =
        generate({"-j", "2", "-samples", "100", "-o", directory, "KQvK", "KRvK", "KBvK"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("Not written (2): KQvK.ktb KBvK.ktb\n"), std::string::npos)
        << result.err;
    // the one it could write is whole, and no temporary file is left
    EXPECT_EQ(list_directory(directory),
              (std::vector<std::string>{"KBvK.ktb", "KQvK.ktb", "KRvK.ktb"}));
    EXPECT_TRUE(fs::is_directory(directory + "/KQvK.ktb"));
    EXPECT_EQ(fs::file_size(directory + "/KRvK.ktb"),
              tb_header_size + tb_layouts[tb_layout_by_name("KRvK")].size);
}

} // namespace
