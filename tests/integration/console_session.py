#!/usr/bin/env python3
"""A person plays KetrilNR at the console, in a real terminal.

tmux runs ketril in a detached 80x24 terminal on a server of its own; the
script types as a person would (send-keys) and reads the screen
(capture-pane), checking at each step that it shows what a person expects:
the banner, the board diagram and the prompt with the cursor right behind it,
the help text, moves typed in SAN and in coordinates, the engine's replies (an
empty line, then the move alone on its line), the answer to an illegal move,
that a line typed while the engine thinks waits for the search at the console
but stops it in xboard mode, and that "quit" ends the program with status 0.
--prefix runs the program through a command: "wine" for ketril.exe.

Exit status: 0 passed, 1 failed, 77 skipped (tmux missing).
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from harness import use_private_home

SKIP = 77
WIDTH, HEIGHT = 80, 24
PROMPT = "Ketril> "
FILES_LINE = "     a    b    c    d    e    f    g    h"
FLIPPED_FILES_LINE = "     h    g    f    e    d    c    b    a"
HELP_LINES = [
    "diagram/d: toggle diagram display",
    "exit/quit: terminate Ketril",
    "go:        make Ketril play the side to move",
    "new:       start a new game",
    "level <x>: the xboard style command to set time",
    "  <x> should be in the form: <a> <b> <c> where:",
    "  a -> moves to TC (0 if using an ICS style TC)",
    "  b -> minutes per game",
    "  c -> increment in seconds",
    "nodes:     outputs the number of nodes searched",
    "nps:       outputs Ketril's NPS in search",
    "perft <x>: compute raw nodes to depth x",
    "post:      toggles thinking output",
    "xboard:    put Ketril into xboard mode",
]
DIVIDER = "-" * 49
MOVE_TEXT = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")


class Failure(Exception):
    pass


class Terminal:
    """One detached tmux session on a server of its own (socket name per run)."""

    def __init__(self, tmux, command, cwd):
        self.tmux = tmux
        self.socket = f"ketril-console-{os.getpid()}"
        self.run("-f", "/dev/null", "start-server", ";",
                 "set-option", "-g", "history-limit", "10000", ";",
                 "set-option", "-g", "remain-on-exit", "on", ";",
                 "new-session", "-d", "-s", "play", "-x", str(WIDTH), "-y", str(HEIGHT),
                 "-c", cwd, command)
        self.typed = []

    def run(self, *args):
        out = subprocess.run([self.tmux, "-L", self.socket, *args], capture_output=True, text=True,
                             timeout=20)
        if out.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {out.stderr.strip()}")
        return out.stdout

    def type(self, text):
        self.typed.append(text)
        self.run("send-keys", "-t", "play", "-l", text)
        self.run("send-keys", "-t", "play", "Enter")

    def screen(self):
        """What the terminal shows now: exactly HEIGHT lines."""
        return self.run("capture-pane", "-p", "-t", "play").split("\n")[:HEIGHT]

    def history(self):
        """Everything written so far, scrollback included, trailing blanks cut."""
        return [line.rstrip() for line in
                self.run("capture-pane", "-p", "-J", "-S", "-", "-t", "play").rstrip("\n").split("\n")]

    def show(self, name):
        return self.run("display-message", "-p", "-t", "play", "#{" + name + "}").strip()

    def stop(self):
        try:
            self.run("kill-server")
        except (Failure, subprocess.TimeoutExpired):
            pass


def wait_for(term, what, test, seconds):
    """Polls the terminal until test(history) holds."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        lines = term.history()
        if test(lines):
            return lines
        if term.show("pane_dead") == "1":
            break
        time.sleep(0.1)
    raise Failure(f"waiting for {what}: the terminal shows\n" + "\n".join(term.screen()))


def prompt_count(lines):
    return sum(1 for line in lines if line.startswith(PROMPT.rstrip()))


def at_prompt(term, seen):
    """The latest line is a fresh prompt, the cursor right behind it."""
    def ready(lines):
        return prompt_count(lines) > seen and lines[-1] == PROMPT.rstrip()
    lines = wait_for(term, "the prompt", ready, 30)
    x, y = int(term.show("cursor_x")), int(term.show("cursor_y"))
    row = term.screen()[y]  # tmux drops the blank that ends the prompt
    if row.rstrip() != PROMPT.rstrip() or x != len(PROMPT):
        raise Failure(f"cursor at column {x} of {row!r}, expected right behind {PROMPT!r}")
    return lines


def last_block(lines):
    """The lines after the previous prompt line, up to the current prompt."""
    prompts = [i for i, line in enumerate(lines) if line.startswith(PROMPT.rstrip())]
    return lines[prompts[-2] + 1:prompts[-1]] if len(prompts) >= 2 else lines[:prompts[-1]]


def diagrams(block):
    """Every board diagram in a block of lines: {rank: [8 cells, files a to h]},
    the ranks in the order shown, and the line of file letters."""
    found = []
    current = None
    for line in block:
        m = re.match(r"^([1-8]) \|(.*)\|$", line)
        if m:
            cells = [c.strip() for c in m.group(2).split("|")]
            if len(cells) != 8 or any(len(c) > 2 for c in cells):
                raise Failure(f"malformed diagram row {line!r}")
            if current is None:
                current = {"order": []}
                found.append(current)
            current[int(m.group(1))] = cells
            current["order"].append(int(m.group(1)))
        elif line in (FILES_LINE, FLIPPED_FILES_LINE):
            if current is not None:
                current["files"] = line
                if line == FLIPPED_FILES_LINE:  # seen from black: files h to a
                    for rank in range(1, 9):
                        current[rank] = current[rank][::-1]
            current = None
    for d in found:
        if sorted(d["order"]) != list(range(1, 9)):
            raise Failure(f"diagram with ranks {d['order']}")
        if "files" not in d:
            raise Failure("diagram without its file letters")
    return found


def expect(condition, message, block=None):
    if not condition:
        if block is not None:
            message += "\n--- screen ---\n" + "\n".join(block)
        raise Failure(message)


def square(diagram, name):
    return diagram[int(name[1])]["abcdefgh".index(name[0])]


def engine_reply(block):
    """The engine's move at the console: an empty line, then the move alone."""
    moves = [i for i, line in enumerate(block) if MOVE_TEXT.match(line)]
    expect(len(moves) == 1, f"expected one engine move line, found {len(moves)}", block)
    i = moves[0]
    expect(i > 0 and block[i - 1] == "", "the engine's move is not preceded by an empty line", block)
    return block[i]


def session(term, status_file):
    seen = 0
    # Start: banner, memory report, the start position, the prompt.
    lines = at_prompt(term, seen)
    seen += 1
    text = "\n".join(lines)
    for part in ("KetrilNR version 1.4.4 ZQ", "by Tolvenar", "Memory Allocation:",
                 "hash entries * 24 bytes/entry"):
        expect(part in text, f"the start screen lacks {part!r}", lines)
    start = diagrams(lines)
    expect(len(start) == 1, "expected one diagram before the first prompt", lines)
    d = start[0]
    expect(d["order"] == list(range(8, 0, -1)), "white plays up the board: rank 8 on top", lines)
    expect(d[8] == ["*R", "*N", "*B", "*Q", "*K", "*B", "*N", "*R"] and d[2] == ["P"] * 8
           and d[1] == ["R", "N", "B", "Q", "K", "B", "N", "R"], "start position", lines)
    expect(not any(line.startswith(("feature", "move ")) for line in lines), "protocol text at the console")
    screen = term.screen()
    expect(any(line.startswith("8 | *R") for line in screen), "the diagram does not fit the terminal", screen)

    # help: the text between two dividers, the prompt right below, no diagram.
    term.type("help")
    lines = at_prompt(term, seen)
    seen += 1
    block = last_block(lines)
    expect(block == ["", DIVIDER, ""] + HELP_LINES + ["", DIVIDER, ""], "help text", block)

    # A quick time control, then the person opens with a SAN move: the board
    # with it, then the engine's reply at once (it plays black), then the board again.
    term.type("level 40 1 0")
    lines = at_prompt(term, seen)
    seen += 1
    term.type("e4")
    lines = at_prompt(term, seen)
    seen += 1
    block = last_block(lines)
    boards = diagrams(block)
    expect(len(boards) == 2, f"after e4: {len(boards)} diagrams, expected the move's and the reply's", block)
    expect(square(boards[0], "e4") == "P" and square(boards[0], "e2") == "", "e4 is not on the board", block)
    reply = engine_reply(block)
    expect(square(boards[1], reply[2:4]).startswith("*") and square(boards[1], reply[0:2]) == "",
           f"the engine's move {reply} is not on the board", block)
    expect(not any(line.startswith("Illegal move") for line in block), "a legal move was refused", block)

    # New game, both sides typed by hand in force mode, in SAN and in
    # coordinates; Ng5 is a nightrider ride c3-e4-g5, Nxd4 one b8-c6-d4.
    # ("new" also brings back the default 30 moves in 10 minutes.)
    for command in ("force", "new", "force", "level 40 1 0"):
        term.type(command)
        lines = at_prompt(term, seen)
        seen += 1
    for move, target, piece, origin in (("d4", "d4", "P", "d2"), ("d7d5", "d5", "*P", "d7"),
                                        ("Nc3", "c3", "N", "b1"), ("g8f6", "f6", "*N", "g8"),
                                        ("Ng5", "g5", "N", "c3"), ("Nxd4", "d4", "*N", "b8")):
        term.type(move)
        lines = at_prompt(term, seen)
        seen += 1
        block = last_block(lines)
        # The board after the move, and again above the prompt.
        boards = diagrams(block)
        expect(len(boards) == 2 and boards[0] == boards[1],
               f"after {move}: expected the board twice, found {len(boards)} diagrams", block)
        expect(square(boards[0], target) == piece and square(boards[0], origin) == "",
               f"after {move}: {origin} holds {square(boards[0], origin)!r} and {target} "
               f"{square(boards[0], target)!r}, expected empty and {piece!r}", block)
        expect(boards[0]["order"] == list(range(8, 0, -1)), "the diagram turned", block)
        expect(not any(MOVE_TEXT.match(line) for line in block), "the engine moved in force mode", block)

    # Refusals: a coordinate move that is no legal move, a word that is nothing.
    for typed, answer in (("e2e5", "Illegal move: e2e5"), ("hello", "Illegal move: hello")):
        term.type(typed)
        lines = at_prompt(term, seen)
        seen += 1
        block = last_block(lines)
        expect(answer in block, f"{typed!r} not answered by {answer!r}", block)
        expect(len(diagrams(block)) == 1, "expected the unchanged board before the prompt", block)

    # go: the engine takes white, the side to move, and answers; the board is
    # then drawn from the person's side, black, rank 1 on top.
    term.type("go")
    lines = at_prompt(term, seen)
    seen += 1
    block = last_block(lines)
    reply = engine_reply(block)
    boards = diagrams(block)
    expect(len(boards) == 1, f"after go: {len(boards)} diagrams, expected 1", block)
    expect(boards[0]["order"] == list(range(1, 9)) and boards[0]["files"] == FLIPPED_FILES_LINE,
           "the person plays black: the board seen from black, rank 1 on top, files h to a", block)
    expect(square(boards[0], reply[0:2]) == "" and square(boards[0], reply[2:4]) in ("P", "N", "B", "R", "Q", "K"),
           f"the engine's move {reply} is not on the board", block)

    term.type("nodes")
    lines = at_prompt(term, seen)
    seen += 1
    block = last_block(lines)
    expect(any(re.match(r"^Number of nodes: [1-9]\d* \(\d+\.\d\d% qnodes\)$", line) for line in block),
           "nodes after a search", block)

    # Typing while the engine thinks: at the console the search runs its time
    # and the line waits for it; in xboard mode (the input test's own path at
    # a console, where a key press and its release are two input events) the
    # search stops at its next check. 40 moves in 4 minutes allot 5 s a move,
    # of which at least two thirds are searched unless something stops it.
    for command in ("new", "level 40 4 0"):
        term.type(command)
        lines = at_prompt(term, seen)
        seen += 1
    started = time.time()
    term.type("e4")
    time.sleep(0.5)
    term.type("nodes")
    wait_for(term, "the engine's reply to e4", lambda lines: prompt_count(lines) > seen, 60)
    took = time.time() - started
    seen += 1
    lines = at_prompt(term, seen)  # the typed line, read after the search
    seen += 1
    expect(took >= 3.0, f"a line typed at the console cut the search short: the reply came "
           f"after {took:.1f} s of a 5 s allotment", term.screen())
    # (a terminal that echoes at once shows the answer right behind the prompt)
    answers = [line for line in lines if re.search(r"Number of nodes: [1-9]\d* ", line)]
    expect(len(answers) == 2, "the line typed during the search was not answered after it",
           term.screen())

    def engine_moves(lines):
        return sum(1 for line in lines if re.search(r"move [a-h][1-8][a-h][1-8]", line))

    term.type("xboard")
    wait_for(term, "xboard mode", lambda lines: lines[-1] == PROMPT + "xboard", 10)
    for command in ("new", "level 40 4 0"):
        term.type(command)
    time.sleep(0.5)
    # nothing typed: the search runs its time
    moves = engine_moves(term.history())
    started = time.time()
    term.type("e2e4")
    wait_for(term, "the engine's move in xboard mode", lambda lines: engine_moves(lines) > moves, 60)
    took = time.time() - started
    expect(took >= 3.0, f"in xboard mode with nothing typed the search stopped after {took:.1f} s "
           "of a 5 s allotment (input seen where there was none)", term.screen())
    # a line typed during the search stops it
    term.type("new")
    time.sleep(0.5)
    moves = engine_moves(term.history())
    started = time.time()
    term.type("e2e4")
    time.sleep(0.5)
    term.type("nodes")
    wait_for(term, "the engine's move in xboard mode", lambda lines: engine_moves(lines) > moves, 60)
    took = time.time() - started
    expect(took < 2.5, f"in xboard mode a line typed during the search did not stop it: the move "
           f"came after {took:.1f} s", term.screen())

    # quit ends the program with status 0.
    term.type("quit")
    deadline = time.time() + 10
    while term.show("pane_dead") != "1" and time.time() < deadline:
        time.sleep(0.1)
    expect(term.show("pane_dead") == "1", "ketril still runs after quit", term.screen())
    status = open(status_file).read().strip() if os.path.exists(status_file) else "unknown"
    expect(status == "0", f"ketril ended with status {status} after quit")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--ketril", required=True, help="the ketril executable")
    p.add_argument("--prefix", default="",
                   help="command words put before the program, e.g. \"wine\" for ketril.exe "
                        "(Wine gives it a console of its own in the terminal)")
    p.add_argument("--out", help="folder for the transcript (default: a temporary folder)")
    args = p.parse_args()
    # the terminal, the shell in it and Wine: nothing of the user's home
    use_private_home()
    tmux = shutil.which("tmux")
    if tmux is None:
        print("SKIP: tmux not installed (./scripts/install-deps tmux)")
        return SKIP
    ketril = os.path.abspath(args.ketril)
    prefix = shlex.split(args.prefix)
    if prefix and shutil.which(prefix[0]) is None:
        print(f"SKIP: {prefix[0]} not installed")
        return SKIP
    if not os.access(ketril, os.X_OK if not prefix else os.R_OK):
        print(f"FAIL: {ketril} is not an executable")
        return 1
    out = args.out or tempfile.mkdtemp(prefix="ketril-console-")
    os.makedirs(out, exist_ok=True)
    # A folder of its own: no book there, so the engine searches every move.
    play_dir = tempfile.mkdtemp(prefix="play-", dir=out)
    status_file = os.path.join(out, "exit-status")
    if os.path.exists(status_file):
        os.remove(status_file)
    command = " ".join(shlex.quote(word) for word in prefix + [ketril])
    term = Terminal(tmux, f"{command}; echo $? > '{status_file}'", play_dir)
    try:
        session(term, status_file)
        result = 0
        print("PASS: banner, diagram, prompt, help, SAN and coordinate moves, engine replies, "
              "illegal input, nodes, typing during a search (console and xboard mode), quit")
    except (Failure, subprocess.TimeoutExpired) as failure:
        print("FAIL:", failure)
        result = 1
    finally:
        try:
            transcript = os.path.join(out, "console-transcript.txt")
            with open(transcript, "w") as f:
                f.write("\n".join(term.history()) + "\n")
            print("transcript:", transcript)
        except (Failure, subprocess.TimeoutExpired):
            pass
        term.stop()
    return result


if __name__ == "__main__":
    sys.exit(main())
