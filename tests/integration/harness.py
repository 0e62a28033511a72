"""Process helpers shared by the integration tests that drive XBoard: finding
a tool, starting a headless display and ending what a test started."""

import os
import shlex
import shutil
import signal
import subprocess
import time


def find_tool(names):
    """The first of names (absolute paths or names on the PATH) that can be run, else None."""
    for name in names:
        path = name if os.path.isabs(name) else shutil.which(name)
        if path and os.access(path, os.X_OK):
            return path
    return None


def engine_words(prefix, ketril):
    """The words that start the engine: the command prefix (shell words, e.g.
    "wine /x/pipe_host.exe" for the Windows build, which the launcher starts
    behind pipes of Windows' own, as WinBoard does), then the program."""
    return shlex.split(prefix or "") + [os.path.abspath(ketril)]


def add_prefix_option(parser):
    """The scripts' common --prefix option."""
    parser.add_argument("--prefix", default="",
                        help="command words put before the engine, e.g. "
                             "\"wine /x/pipe_host.exe\" for the Windows build")


def stop(proc, grace=5.0):
    """Ends a process this script started: SIGTERM, then SIGKILL after a grace time."""
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def start_display(xvfb, log_path, screen="1280x1024x24", extra_args=()):
    """Starts Xvfb on a free display number that it picks itself; returns (proc, number),
    or (None, None) when it did not start within 20 s."""
    read_fd, write_fd = os.pipe()
    log = open(log_path, "w")
    proc = subprocess.Popen([xvfb, "-displayfd", str(write_fd), "-screen", "0", screen,
                             *extra_args, "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_fd,), stdout=log, stderr=log,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    os.close(write_fd)
    number = b""
    deadline = time.time() + 20
    os.set_blocking(read_fd, False)
    while time.time() < deadline and not number.endswith(b"\n"):
        try:
            chunk = os.read(read_fd, 16)
            if chunk == b"":
                break
            number += chunk
        except BlockingIOError:
            if proc.poll() is not None:
                break
            time.sleep(0.05)
    os.close(read_fd)
    if not number.strip().isdigit():
        stop(proc)
        return None, None
    return proc, number.strip().decode()
