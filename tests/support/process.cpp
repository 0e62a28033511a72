// Child processes through pipes: fork, exec, poll, and a kill at the timeout.
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Runs a program with its standard streams on pipes and collects its output, exit status and
// timings. After the fork, a single loop in run_process sends the signal or the kill, reaps the
// child, feeds input that is due and drains output, until the child is reaped and both output
// pipes are closed. run_ketril takes its program from ketril_program: the built binary, or a
// generated shell script around the command in KETRIL_UNDER_TEST.
static long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The -1 marks the descriptor as closed for the tests in the loop and makes a second call
// harmless, so the number is not closed again after it has been reused.
static void close_fd(int &fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Reads what is available on fd into text; closes fd at end of file or error.
static void drain(int &fd, std::string &text) {
    char chunk[65536];
    // One read per call, made after poll has reported the descriptor, so it does not hold up the
    // loop; more data waits for the next round.
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
        text.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close_fd(fd);
    }
}

ProcessResult run_process(const std::string &path, const ProcessOptions &options) {
    ProcessResult result;
    // A child that exits while we still write must not kill the test by SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0) return result;
    if (pipe(out_pipe) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return result;
    }
    if (pipe(err_pipe) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }

    // Everything the child needs is prepared before the fork.
    std::vector<char *> argv;
    // By convention argv[0] is the program itself. The pointers borrow from path and options,
    // which outlive the call.
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &argument : options.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const char *directory =
        options.working_directory.empty() ? nullptr : options.working_directory.c_str();

    long start = now_ms();
    pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        return result;
    }
    if (pid == 0) {
        // child: pipes onto 0, 1, 2; default signal handling, since ignored
        // signals would survive the exec
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        // The child must drop its copy of in_pipe[1] above all: while it held that write end, it
        // would never see the end of its own input.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        // _exit skips the atexit handlers and stdio buffers copied from the parent; with exit, a
        // failed exec would run remove_wrapper and delete the folder the parent still uses. The
        // codes 126 and 127 follow the shell's convention.
        if (directory != nullptr && chdir(directory) != 0) _exit(126);
        execv(path.c_str(), argv.data());
        _exit(127);
    }

    // The parent gives up the child's ends. With out_pipe[1] still open here, reading would never
    // reach end of file, and with in_pipe[0] open a write to a finished child would not fail.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    int in_fd = in_pipe[1], out_fd = out_pipe[0], err_fd = err_pipe[0];
    // Without O_NONBLOCK a child that does not read its input would stall the write, and the
    // timeout with it.
    fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    // Close-on-exec keeps these ends out of programs that are executed later.
    fcntl(in_fd, F_SETFD, FD_CLOEXEC);
    fcntl(out_fd, F_SETFD, FD_CLOEXEC);
    fcntl(err_fd, F_SETFD, FD_CLOEXEC);

    // The input as a queue of pieces, each with the time it may be written.
    std::vector<InputStep> pieces;
    // options.input goes first with no delay; when it is empty, the loop below passes over it at
    // once.
    pieces.push_back(InputStep{0, options.input});
    for (const InputStep &step : options.steps)
        pieces.push_back(step);
    size_t piece = 0, written = 0;
    long piece_due = start;

    if (options.close_output_after == 0) close_fd(out_fd);

    bool reaped = false;
    // A signal number of 0 counts as already sent, which also keeps it out of the wait computed
    // below.
    bool signalled = options.signal_number == 0;
    int status = 0;
    while (true) {
        long now = now_ms();
        if (!reaped && !signalled && now - start >= options.signal_after_ms) {
            kill(pid, options.signal_number);
            signalled = true;
        }
        if (!reaped && now - start >= options.timeout_ms) {
            kill(pid, SIGKILL);
            result.timed_out = true;
        }
        if (!reaped) {
            // WNOHANG keeps the loop turning; elapsed_ms is therefore taken when the exit is
            // noticed, not at the exit itself.
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                reaped = true;
                result.elapsed_ms = now_ms() - start;
            }
        }
        // Output may still sit in the pipes after the exit, so reading goes on until both are
        // closed.
        if (reaped && out_fd < 0 && err_fd < 0) break;
        if (reaped) close_fd(in_fd);

        // input: move on over pieces that are written out
        while (in_fd >= 0 && piece < pieces.size() && written >= pieces[piece].text.size()) {
            ++piece;
            written = 0;
            // A delay counts from the moment the previous piece was found written out, not from
            // the start: finished at 200 ms, a delay of 50 makes the next piece due at 250 ms.
            if (piece < pieces.size()) piece_due = now + pieces[piece].delay_ms;
        }
        // Without close_input the pipe stays open after the last piece, and the child sees no end
        // of input.
        if (in_fd >= 0 && piece >= pieces.size() && options.close_input) close_fd(in_fd);
        bool want_write = in_fd >= 0 && piece < pieces.size() && now >= piece_due;

        pollfd fds[3];
        int n = 0;
        int out_index = -1, err_index = -1, in_index = -1;
        if (out_fd >= 0) {
            out_index = n;
            fds[n++] = pollfd{out_fd, POLLIN, 0};
        }
        if (err_fd >= 0) {
            err_index = n;
            fds[n++] = pollfd{err_fd, POLLIN, 0};
        }
        if (want_write) {
            in_index = n;
            fds[n++] = pollfd{in_fd, POLLOUT, 0};
        }
        // poll does not wake when the child exits, so waits are capped at 10 ms. A signal or a
        // piece due sooner shortens them: a signal at 103 ms seen from 98 ms gives 5.
        int wait_ms = 10;
        if (!signalled && options.signal_after_ms - (now - start) < wait_ms)
            wait_ms = static_cast<int>(std::max(0L, options.signal_after_ms - (now - start)));
        if (in_fd >= 0 && piece < pieces.size() && !want_write) {
            long until = piece_due - now;
            if (until < wait_ms) wait_ms = until < 0 ? 0 : static_cast<int>(until);
        }
        // With no descriptor to watch, sleeping keeps the loop from spinning until the child is
        // reaped.
        int ready = n > 0 ? poll(fds, n, wait_ms) : (usleep(wait_ms * 1000), 0);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;

        // POLLHUP can arrive with data still unread, so it leads to a read as well; drain closes
        // the descriptor once read returns 0.
        if (out_index >= 0 && (fds[out_index].revents & (POLLIN | POLLHUP | POLLERR))) {
            size_t before = result.out.size();
            drain(out_fd, result.out);
            if (before == 0 && !result.out.empty()) result.first_output_ms = now_ms() - start;
            // The limit is checked after a whole read, so result.out may hold more than
            // close_output_after bytes.
            if (options.close_output_after > 0 &&
                static_cast<long>(result.out.size()) >= options.close_output_after)
                close_fd(out_fd);
        }
        if (err_index >= 0 && (fds[err_index].revents & (POLLIN | POLLHUP | POLLERR)))
            drain(err_fd, result.err);
        if (in_index >= 0 && fds[in_index].revents) {
            if (fds[in_index].revents & (POLLERR | POLLHUP)) {
                close_fd(in_fd);
                continue;
            }
            const std::string &text = pieces[piece].text;
            ssize_t put = write(in_fd, text.data() + written, text.size() - written);
            if (put > 0) {
                // A pipe may take only part of the text; the rest follows from this offset in a
                // later round.
                written += static_cast<size_t>(put);
            } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
                close_fd(in_fd); // the child closed its end (EPIPE)
            }
        }
    }
    close_fd(in_fd);
    close_fd(out_fd);
    close_fd(err_fd);

    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
    return result;
}

// The words of KETRIL_UNDER_TEST; empty when it is not set.
static std::vector<std::string> command_under_test() {
    std::vector<std::string> words;
    const char *setting = getenv("KETRIL_UNDER_TEST");
    if (setting == nullptr) return words;
    std::string word;
    // The loop handles the terminator as a separator too, so the last word is stored. Runs of
    // blanks add no empty words: "run  prog.exe" gives two.
    for (const char *c = setting;; ++c) {
        if (*c == '\0' || *c == ' ' || *c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*c == '\0') break;
        } else {
            word += *c;
        }
    }
    return words;
}

bool windows_under_test() {
    const std::vector<std::string> words = command_under_test();
    if (words.empty()) return false;
    std::string last = words.back();
    for (char &c : last)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only the last word decides, in any letter case: "run Prog.EXE" counts, a bare ".exe" does
    // not.
    return last.size() > 4 && last.compare(last.size() - 4, 4, ".exe") == 0;
}

// The wrapper's folder, removed when the test program ends.
static std::string wrapper_directory;
static void remove_wrapper() {
    if (!wrapper_directory.empty()) remove_directory_tree(wrapper_directory);
}

// A shell script that runs the command of KETRIL_UNDER_TEST with its own
// arguments, each word quoted for the shell; empty when it cannot be made.
static std::string make_wrapper(const std::vector<std::string> &words) {
    wrapper_directory = make_temp_directory();
    if (wrapper_directory.empty()) return std::string();
    // Registered as soon as the folder exists, so it is also removed when a later step fails.
    atexit(remove_wrapper);
    std::string script = "#!/bin/sh\nexec";
    for (const std::string &word : words) {
        script += " '";
        // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
        // opens them again: it's becomes 'it'\''s'.
        for (char c : word)
            script += c == '\'' ? std::string("'\\''") : std::string(1, c);
        script += "'";
    }
    // "$@" passes each argument on unsplit, and the exec replaces the shell, so signals and the
    // exit status are those of the command.
    script += " \"$@\"\n";
    const std::string path = wrapper_directory + "/ketril-under-test";
    FILE *file = fopen(path.c_str(), "w");
    if (file == nullptr) return std::string();
    const bool written = fputs(script.c_str(), file) >= 0;
    // fclose can report a write error that fputs left in the buffer, and execv needs the execute
    // permission.
    if (fclose(file) != 0 || !written || chmod(path.c_str(), 0755) != 0) return std::string();
    return path;
}

// The choice is made at the first call and kept, so one script serves every run and the returned
// reference stays valid.
const std::string &ketril_program() {
    static const std::string program = [] {
        const std::vector<std::string> words = command_under_test();
        return words.empty() ? std::string(KETRIL_BINARY) : make_wrapper(words);
    }();
    return program;
}

ProcessResult run_ketril(const ProcessOptions &options) {
    return run_process(ketril_program(), options);
}

ProcessResult run_ketril(const std::string &input, const std::vector<std::string> &arguments) {
    ProcessOptions options;
    options.arguments = arguments;
    options.input = input;
    return run_ketril(options);
}
