"""Process helpers shared by the integration tests that drive XBoard: finding
a tool, a home of the test's own, starting a headless display and ending what
a test started."""

import atexit
import glob
import os
import pwd
import grp
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

# The variables that make a program see nss_wrapper's password file.
NSS_WRAPPER_VARIABLES = ("NSS_WRAPPER_PASSWD", "NSS_WRAPPER_GROUP")


def find_tool(names):
    """The first of names (absolute paths or names on the PATH) that can be run, else None."""
    for name in names:
        path = name if os.path.isabs(name) else shutil.which(name)
        if path and os.access(path, os.X_OK):
            return path
    return None


def nss_wrapper_library():
    """The path of libnss_wrapper.so (Debian's libnss-wrapper), else None."""
    for pattern in ("/usr/lib/*/libnss_wrapper.so*", "/usr/lib*/libnss_wrapper.so*",
                    "/usr/local/lib*/libnss_wrapper.so*"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


def password_files(folder, home):
    """Writes a password file and a group file into folder (made if need be)
    whose entries for this user give home as the home folder; returns the
    nss_wrapper variables that name them."""
    os.makedirs(folder, exist_ok=True)
    uid, gid = os.getuid(), os.getgid()
    try:
        user = pwd.getpwuid(uid).pw_name
    except KeyError:
        user = f"user{uid}"
    try:
        group = grp.getgrgid(gid).gr_name
    except KeyError:
        group = f"group{gid}"
    passwd = os.path.join(folder, "passwd")
    groups = os.path.join(folder, "group")
    with open(passwd, "w") as f:
        f.write(f"{user}:x:{uid}:{gid}:{user}:{home}:/bin/sh\n")
    with open(groups, "w") as f:
        f.write(f"{group}:x:{gid}:\n")
    return {"NSS_WRAPPER_PASSWD": passwd, "NSS_WRAPPER_GROUP": groups}


def without_nss_wrapper(env):
    """env less nss_wrapper: its variables, and its library in LD_PRELOAD."""
    env = {k: v for k, v in env.items() if k not in NSS_WRAPPER_VARIABLES}
    preload = [word for word in env.get("LD_PRELOAD", "").replace(":", " ").split()
               if "libnss_wrapper" not in word]
    if preload:
        env["LD_PRELOAD"] = " ".join(preload)
    else:
        env.pop("LD_PRELOAD", None)
    return env


def use_private_home():
    """Gives this script and everything it starts a home of its own: a new
    temporary folder (removed when the script ends) as HOME, with
    XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME inside it, so that
    nothing of the user's home (XBoard's and GTK's settings, Wine's folders
    and menus, a shell's start-up files) changes a result or is written.
    WINEPREFIX, where set, stays: the run's prefix, made once. Returns the
    folder."""
    home = tempfile.mkdtemp(prefix="ketril-test-home-")
    atexit.register(shutil.rmtree, home, True)
    env = without_nss_wrapper(dict(os.environ))
    env["HOME"] = home
    for name, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                         ("XDG_CACHE_HOME", ".cache")):
        env[name] = os.path.join(home, folder)
        os.makedirs(env[name])
    os.environ.clear()
    os.environ.update(env)
    return home


def xboard_environment(home, **extra):
    """The environment for XBoard itself, in the home of use_private_home.
    XBoard finds "~" through the password file, not HOME, and the system-wide
    /etc/xboard/xboard.conf makes it read ~/.xboardrc (a person's window
    layout, engine list and more): nss_wrapper gives it a password file whose
    entry for this user has home as its home folder. None when libnss_wrapper
    is not installed. The engines XBoard starts get their command through
    engine_under_xboard, which leaves nss_wrapper out again."""
    library = nss_wrapper_library()
    if library is None:
        return None
    env = dict(os.environ, **extra)
    preload = os.environ.get("LD_PRELOAD", "")
    env["LD_PRELOAD"] = library + (" " + preload if preload else "")
    env.update(password_files(os.path.join(home, ".identity"), home))
    return env


def engine_under_xboard(words):
    """The command words of an engine XBoard starts, with nss_wrapper left out
    of its environment (a sanitizer build refuses a library preloaded before
    its own run-time)."""
    unset = []
    for name in NSS_WRAPPER_VARIABLES:
        unset += ["-u", name]
    preload = os.environ.get("LD_PRELOAD", "")
    if preload and " " not in preload:
        return ["env"] + unset + ["LD_PRELOAD=" + preload] + list(words)
    return ["env", "-u", "LD_PRELOAD"] + unset + list(words)


NO_NSS_WRAPPER = ("skipped: libnss_wrapper not installed (./scripts/install-deps libnss-wrapper): "
                  "without it XBoard reads the user's own ~/.xboardrc")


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
