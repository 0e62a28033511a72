#!/usr/bin/env python3
"""Book builds that do not finish, as a person meets them: "-mbook" in a real
terminal (tmux) interrupted with Ctrl-C, and a build onto a disk that is full.
Whatever happens, the old book stays as it was and no temporary file is left
beside it.

  1. Ctrl-C typed while a large collection is read: the program ends, the
     report is never printed, the folder holds the games and the old book,
     byte for byte.
  2. (with --interrupter, the Windows build: console_interrupt.exe) Ctrl-C
     while the temporary book stands written beside the old one, which another
     reader holds open (Windows refuses to replace it, and the builder tries
     the rename again for a second or more): the console control event removes
     the temporary book before the program ends, which neither finishes the
     build nor gives up on it by itself.
  3. A folder on a small tmpfs (a mount namespace of its own, where mounting is
     permitted) that cannot hold the new book: the build says
     "Couldn't write book file ketril.obk!" and ends with status 1.

--prefix puts command words before the program ("wine" for ketril.exe: in the
terminal Wine gives it a console, where Ctrl-C is a console control event).

Exit status: 0 passed, 1 failed, 77 skipped (tmux missing).
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from harness import use_private_home

SKIP = 77
OLD_BOOK = b"an old book, left alone\n"
WRITE_FAILED = "Couldn't write book file ketril.obk!"


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def folder_left_alone(folder, pgn_name="games.pgn"):
    """The folder holds the games and the old book only, the book unchanged."""
    names = sorted(os.listdir(folder))
    wanted = sorted([pgn_name, "ketril.obk"]) if pgn_name else ["ketril.obk"]
    expect(names == wanted, f"{folder} holds {names}, expected {wanted} (a temporary file left?)")
    with open(os.path.join(folder, "ketril.obk"), "rb") as f:
        expect(f.read() == OLD_BOOK, "the old book was changed")


def fresh_folder(root, name, games):
    folder = os.path.join(root, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "ketril.obk"), "wb") as f:
        f.write(OLD_BOOK)
    if games is not None:
        with open(os.path.join(folder, "games.pgn"), "wb") as f:
            f.write(games)
    return folder


class Terminal:
    """A detached tmux session on a server of its own, running one command."""

    def __init__(self, tmux, command, cwd, name):
        self.tmux = tmux
        self.socket = f"ketril-book-{os.getpid()}-{name}"
        self.run("-f", "/dev/null", "start-server", ";",
                 "set-option", "-g", "remain-on-exit", "on", ";",
                 "new-session", "-d", "-s", "b", "-x", "80", "-y", "24", "-c", cwd, command)

    def run(self, *args):
        out = subprocess.run([self.tmux, "-L", self.socket, *args], capture_output=True, text=True,
                             timeout=20)
        if out.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {out.stderr.strip()}")
        return out.stdout

    def text(self):
        return self.run("capture-pane", "-p", "-J", "-S", "-", "-t", "b")

    def dead(self):
        return self.run("display-message", "-p", "-t", "b", "#{pane_dead}").strip() == "1"

    def wait(self, what, test, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if test():
                return
            time.sleep(0.1)
        raise Failure(f"waiting for {what}; the terminal shows:\n{self.text()}")

    def stop(self):
        try:
            self.run("kill-server")
        except (Failure, subprocess.TimeoutExpired):
            pass


def typed_interrupt(tmux, engine, root, games):
    """Ctrl-C typed while the games are read."""
    folder = fresh_folder(root, "typed", games)
    status = os.path.join(root, "typed-status")
    command = " ".join(shlex.quote(w) for w in engine + ["-mbook", "games.pgn", "40"])
    # (the shell's own trap keeps it alive to record the status; a trap, unlike
    # an ignored signal, is not inherited by the program)
    term = Terminal(tmux, f"trap : INT; {command}; echo $? > {shlex.quote(status)}", folder, "typed")
    try:
        # a few progress marks: the games are being read
        term.wait("the build's progress marks", lambda: term.text().count(".") > 20, 60)
        term.run("send-keys", "-t", "b", "C-c")
        term.wait("the end of the build after Ctrl-C", term.dead, 30)
        text = term.text()
    finally:
        term.stop()
    expect("Total games found" not in text, "the build went on to the end after Ctrl-C:\n" + text)
    expect(os.path.exists(status), "no exit status recorded")
    folder_left_alone(folder)
    return open(status).read().strip()


def interrupt_while_writing(tmux, engine, interrupter, root, games):
    """Ctrl-C while the temporary book waits to replace the old one, which
    console_interrupt holds open."""
    folder = fresh_folder(root, "writing", games)
    out = os.path.join(root, "writing-out.txt")
    words = engine[:-1] + [interrupter, "ketril.obk", "ketril.obk.*.tmp", engine[-1], "-mbook",
                           "games.pgn", "40"]
    command = " ".join(shlex.quote(w) for w in words)
    term = Terminal(tmux, f"{command} > {shlex.quote(out)} 2>&1", folder, "writing")
    try:
        term.wait("the interrupted build", term.dead, 120)
    finally:
        term.stop()
    text = open(out).read() if os.path.exists(out) else ""
    last = [line for line in text.splitlines() if line.strip()][-1:] or [""]
    expect(last[0].startswith("interrupted ketril.obk."),
           f"the temporary book was never seen open, or the interrupt did not end the build:\n{text}")
    expect("Book File Creation" not in text, "the book was written after all:\n" + text)
    # the builder's own end after its attempts to replace the held book, had
    # the interrupt not come in time
    expect(WRITE_FAILED not in text and not last[0].endswith(" exit 1"),
           "the build gave up by itself, not ended by the interrupt:\n" + text)
    folder_left_alone(folder)
    return last[0]


def full_disk(engine, root, games, pgn_path):
    """A build onto a tmpfs too small for the new book, in a mount namespace."""
    unshare = shutil.which("unshare")
    if unshare is None:
        return "skipped: unshare missing"
    folder = fresh_folder(root, "full", None)
    command = " ".join(shlex.quote(w) for w in engine + ["-mbook", pgn_path, "40"])
    script = (f"mount -t tmpfs -o size=64k ketril-full {shlex.quote(folder)} || exit 99; "
              f"cd {shlex.quote(folder)} && printf %s {shlex.quote(OLD_BOOK.decode())} > ketril.obk && "
              f"{{ {command} > out.txt 2> err.txt; echo $? > status; }}; "
              f"cp out.txt err.txt status {shlex.quote(root)}/; rm -f out.txt err.txt status; "
              f"ls -A > {shlex.quote(root)}/full-files; cat ketril.obk > {shlex.quote(root)}/full-book")
    namespace = [unshare, "-m"] if os.geteuid() == 0 else [unshare, "-r", "-m"]
    try:
        run = subprocess.run(namespace + ["sh", "-c", script], capture_output=True, text=True,
                             timeout=180)
    except subprocess.TimeoutExpired:
        raise Failure("the build on a full disk did not end within 180 s")
    if run.returncode == 99 or run.returncode != 0 and not os.path.exists(os.path.join(root, "status")):
        return f"skipped: no small tmpfs can be mounted here ({run.stderr.strip()})"
    status = open(os.path.join(root, "status")).read().strip()
    err = open(os.path.join(root, "err.txt")).read()
    files = open(os.path.join(root, "full-files")).read().split()
    book = open(os.path.join(root, "full-book"), "rb").read()
    expect(status == "1", f"a build onto a full disk ended with status {status}, expected 1")
    expect(WRITE_FAILED in err, f"a build onto a full disk said {err!r}")
    expect(files == ["ketril.obk"], f"the full disk holds {files} (a temporary file left?)")
    expect(book == OLD_BOOK, "the old book was changed by the failed build")
    return "status 1, " + WRITE_FAILED


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--ketril", required=True, help="the ketril executable")
    p.add_argument("--prefix", default="", help="command words put before the program (wine)")
    p.add_argument("--interrupter", help="console_interrupt.exe (Windows build only)")
    p.add_argument("--pgn", required=True, help="a game collection (data/selfplay.pgn)")
    p.add_argument("--out", help="working folder (default: a temporary folder)")
    args = p.parse_args()
    # the terminal, the shell in it and Wine: nothing of the user's home
    use_private_home()
    tmux = shutil.which("tmux")
    prefix = shlex.split(args.prefix)
    if tmux is None or (prefix and shutil.which(prefix[0]) is None):
        print("SKIP: tmux or the prefix's program is not installed")
        return SKIP
    engine = prefix + [os.path.abspath(args.ketril)]
    root = os.path.abspath(args.out or tempfile.mkdtemp(prefix="ketril-book-builds-"))
    os.makedirs(root, exist_ok=True)
    with open(args.pgn, "rb") as f:
        collection = f.read()
    try:
        # some 60000 games: seconds of reading, time enough to type Ctrl-C
        status = typed_interrupt(tmux, engine, root, collection * 30)
        print(f"Ctrl-C while reading: the build ended (status {status}), old book intact, "
              "no temporary file")
        if args.interrupter:
            line = interrupt_while_writing(tmux, engine, os.path.abspath(args.interrupter), root,
                                           collection)
            print(f"Ctrl-C while writing: {line}; old book intact, no temporary file")
        print("full disk: " + full_disk(engine, root, collection, os.path.abspath(args.pgn)))
    except (Failure, subprocess.TimeoutExpired, OSError) as failure:
        print("FAIL:", failure)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
