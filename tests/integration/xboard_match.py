#!/usr/bin/env python3
"""KetrilNR against Fairy-Max inside the real XBoard, under a headless X server.

XBoard has no nightrider variant, so it runs its variant normal with the knight
redefined as a nightrider (-men "N:N0") and -testLegality on: XBoard itself
referees every move under nightrider rules and writes the games in SAN. Both
engines learn the variant from their init string; Fairy-Max gets its nightrider
game definition (fairymax-nightrider.ini beside this script) on its command line.

Every engine is started through a small wrapper that records its exit status,
because XBoard notices a crashed engine only when its clock runs out.

The match is then judged from the saved PGN and XBoard's debug log:
  - every game finished with a result;
  - no illegal move, no illegal-move claim, no forfeit, no engine error;
  - every KetrilNR process ended with exit status 0;
  - KetrilNR never lost on time;
  - the handshake was accepted: the name from the feature line stands in the
    PGN, and the feature line came well before XBoard's ten-second wait ended;
  - every ping was answered with its pong;
  - with --depth (XBoard's -searchDepth, "sd"): no KetrilNR iteration went
    deeper, and the limit was reached; with --search-time (-searchTime, "st"):
    every KetrilNR think ended within the time and most of them used it.

Exit status: 0 passed, 1 failed, 77 skipped (XBoard, Xvfb or Fairy-Max missing).
"""

import argparse
import math
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

from harness import (NO_NSS_WRAPPER, add_prefix_option, engine_words, find_tool, start_display, stop,
                     use_private_home, xboard_environment)

SKIP = 77
KETRIL_NAME = "KetrilNR 1.4.4 ZQ by Tolvenar"
INIT_STRING = r"new\nrandom\nvariant nightrider\n"
HERE = os.path.dirname(os.path.abspath(__file__))
FAIRYMAX_INI = os.path.join(HERE, "fairymax-nightrider.ini")
NAMES = {"first": "KetrilNR", "second": "Fairy-Max"}
FEATURE_WAIT_MS = 10000  # XBoard's wait for "done=1" before it goes on without
TOOLS = {"xboard": ["/usr/games/xboard", "xboard"],
         "Xvfb": ["/usr/bin/Xvfb", "Xvfb"],
         "fairymax": ["/usr/games/fairymax", "fairymax"]}


def preload_line(preload):
    """The shell line that gives an engine the LD_PRELOAD of this script
    (use_private_home left nss_wrapper out of it)."""
    return f"export LD_PRELOAD={shlex.quote(preload)}" if preload else "unset LD_PRELOAD"


def write_wrapper(path, command, status_file, stderr_file, label):
    """A shell script that starts the engine and records in status_file
    "start <label> <pid>", every signal XBoard sends it (passed on to the
    engine), and "exit <label> <pid> <status>" when the engine has ended.
    The engine's standard error, which XBoard drops, goes to stderr_file."""
    with open(path, "w") as f:
        f.write(f"""#!/bin/sh
# Runs {label} for XBoard and records how it ended. XBoard's own password
# file (nss_wrapper, see harness.xboard_environment) is not the engine's.
unset NSS_WRAPPER_PASSWD NSS_WRAPPER_GROUP
{preload_line(os.environ.get("LD_PRELOAD", ""))}
status='{status_file}'
exec 3<&0
{command} "$@" <&3 3<&- 2>>'{stderr_file}' &
child=$!
exec 3<&-
echo "start {label} $child" >> "$status"
for sig in TERM INT HUP; do
  trap "echo 'signal {label} $child $sig' >> \"\$status\"; kill -$sig $child 2>/dev/null" $sig
done
wait $child
code=$?
# A signal interrupts the wait; wait again while the engine still runs.
while kill -0 $child 2>/dev/null; do wait $child; code=$?; done
echo "exit {label} $child $code" >> "$status"
exit $code
""")
    os.chmod(path, 0o755)


def engine_line_options(path):
    """The first-engine options of an XBoard engine-list entry (a .eng file:
    XBoard's plugin header line, the engine line, the variants), and the
    program it starts."""
    lines = read_lines(path)
    # the form XBoard installs by itself: "cd <folder>;<program>"
    m = re.match(r"^cd ([^;]+);(.+)$", lines[1]) if len(lines) > 1 else None
    if m:
        return ["-fd", m.group(1).strip()], m.group(2).strip()
    words = shlex.split(lines[1]) if len(lines) > 1 else []
    if words and not words[0].startswith("-"):
        words = words[1:]  # the nickname
    options, program, i = [], None, 0
    while i < len(words):
        if words[i] == "-fcp" and i + 1 < len(words):
            program = words[i + 1]
            i += 2
            continue
        options.append(words[i])
        i += 1
    return options, program or ""


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


class Match:
    """One XBoard instance on its own display, playing `games` games."""

    def __init__(self, index, args, tools, root, home):
        self.index = index
        self.args = args
        self.tools = tools
        self.dir = os.path.join(root, f"match{index}")
        self.engine_dir = os.path.join(self.dir, "ketril")
        self.opponent_dir = os.path.join(self.dir, "fairymax")
        # XBoard's home: a folder of the script's own home (use_private_home)
        self.home = os.path.join(home, f"match{index}")
        for d in (self.engine_dir, self.opponent_dir, self.home):
            os.makedirs(d, exist_ok=True)
        self.pgn = os.path.join(self.dir, "games.pgn")
        self.debug = os.path.join(self.dir, "xboard-debug.log")
        self.status = os.path.join(self.dir, "engine-status.txt")
        self.ketril_stderr = os.path.join(self.dir, "ketril-stderr.txt")
        self.games = 0
        self.xvfb = None
        self.xboard = None
        self.started = 0.0

    def prepare(self, games):
        self.games = games
        for path in (self.pgn, self.debug, self.status, self.ketril_stderr):
            if os.path.exists(path):
                os.remove(path)
        ketril = os.path.abspath(self.args.ketril)
        if self.args.engine_line:
            # XBoard prefixes an engine-list line with "-fcp" and reads it as
            # command-line options; the last -fcp names the program.
            self.first_options, program = engine_line_options(self.args.engine_line)
            words = shlex.split(program)
            if words and os.sep not in words[0]:
                # a program named without its folder is looked for on the PATH,
                # where the folder of --ketril comes first
                found = shutil.which(words[0], path=os.path.dirname(ketril) + os.pathsep
                                     + os.environ.get("PATH", ""))
                words[0] = found or words[0]
            command = " ".join(shlex.quote(word) for word in words)
            if "-variant" not in self.first_options:
                # the entry names the program and its folder; a match keeps
                # variant normal with the nightrider
                self.first_options += ["-variant", "normal", "-men", "N:N0", "-testLegality", "true",
                                       "-firstInitString", INIT_STRING]
            self.first_options += ["-fcp", os.path.join(self.dir, "ketril.sh")]
        else:
            command = " ".join(shlex.quote(word) for word in engine_words(self.args.prefix, ketril)
                               + shlex.split(self.args.engine_args))
            self.first_options = ["-variant", "normal", "-men", "N:N0", "-testLegality", "true",
                                  "-fcp", os.path.join(self.dir, "ketril.sh"), "-fd", self.engine_dir,
                                  "-firstInitString", INIT_STRING]
            stale = os.path.join(self.engine_dir, "ketril.obk")
            if os.path.exists(stale):
                os.remove(stale)
        write_wrapper(os.path.join(self.dir, "ketril.sh"), command, self.status, self.ketril_stderr, "ketril")
        write_wrapper(os.path.join(self.dir, "fairymax.sh"),
                      f"'{self.tools['fairymax']}' {self.args.fairymax_hash} '{FAIRYMAX_INI}'",
                      self.status, os.path.join(self.dir, "fairymax-stderr.txt"), "fairymax")
        if self.args.book:
            # The engine finds ketril.obk in its working directory.
            with open(os.path.join(self.dir, "book.log"), "w") as log:
                code = subprocess.call(engine_words(self.args.prefix, ketril) + ["-mbook", os.path.abspath(self.args.book)],
                                       cwd=self.engine_dir, stdout=log, stderr=log,
                                       stdin=subprocess.DEVNULL, timeout=120)
            if code != 0 or not os.path.exists(os.path.join(self.engine_dir, "ketril.obk")):
                return f"building the book failed (exit {code}), see {self.dir}/book.log"
        return None

    def command(self):
        a = self.args
        cmd = [self.tools["xboard"]] + self.first_options + [
               "-scp", os.path.join(self.dir, "fairymax.sh"), "-sd", self.opponent_dir,
               "-secondInitString", INIT_STRING, "-secondComputerString", "",
               "-matchMode", "true", "-matchGames", str(self.games), "-matchPause", "1000",
               "-tc", a.tc, "-xreuse", "-xreuse2",
               "-ponderNextMove", "false", "-materialDraws", "false", "-autoCallFlag", "true",
               "-popupExitMessage", "false", "-popupMoveErrors", "false",
               "-saveSettingsOnExit", "false", "-soundProgram", "",
               # No move animation or flashing: XBoard charges the time it
               # spends drawing to the engine whose clock runs.
               "-animateMoving", "false", "-flashCount", "0",
               "-saveGameFile", self.pgn, "-debug", "-nameOfDebugFile", self.debug]
        cmd += ["-mps", str(a.mps)] if a.mps else ["-inc", a.inc]
        if a.depth:
            cmd += ["-searchDepth", str(a.depth)]  # XBoard sends "sd N"
        if a.search_time:
            cmd += ["-searchTime", f"0:{a.search_time:02d}"]  # XBoard sends "st N"
        if a.adjudicate_moves:
            cmd += ["-adjudicateDrawMoves", str(a.adjudicate_moves)]
        if a.resign_score:
            cmd += ["-adjudicateLossThreshold", str(-abs(a.resign_score))]
        return cmd

    def start(self):
        self.xvfb, display = start_display(self.tools["Xvfb"], os.path.join(self.dir, "xvfb.log"))
        if self.xvfb is None:
            return "Xvfb did not start, see " + os.path.join(self.dir, "xvfb.log")
        env = xboard_environment(self.home, DISPLAY=":" + display, HOME=self.home)
        self.out = open(os.path.join(self.dir, "xboard-output.txt"), "w")
        self.xboard = subprocess.Popen(self.command(), cwd=self.dir, env=env, stdout=self.out,
                                       stderr=self.out, stdin=subprocess.DEVNULL,
                                       start_new_session=True)
        self.started = time.time()
        return None

    def finish(self):
        """Stops what is still running of this match, by the ids this script knows."""
        timed_out = False
        if self.xboard is not None:
            timed_out = self.xboard.poll() is None
            stop(self.xboard, grace=10)
        # Engines that outlive XBoard: their wrappers recorded their ids.
        pids = [int(line.split()[2]) for line in read_lines(self.status) if line.startswith("start ")]
        deadline = time.time() + 3
        while any(alive(pid) for pid in pids) and time.time() < deadline:
            time.sleep(0.1)
        for pid in pids:
            if alive(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        if self.xvfb is not None:
            stop(self.xvfb)
        return timed_out


def read_lines(path):
    try:
        with open(path, errors="replace") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


# ---------------------------------------------------------------- the PGN

def parse_pgn(path):
    """Games as dicts: tags, the movetext (comments included), the final comment."""
    games, tags, moves = [], {}, []
    for line in read_lines(path) + ['[End ""]']:
        m = re.match(r'\[(\w+) "(.*)"\]\s*$', line)
        if m:
            if moves:
                games.append({"tags": tags, "text": " ".join(moves)})
                tags, moves = {}, []
            tags[m.group(1)] = m.group(2)
        elif line.strip():
            moves.append(line.strip())
    for g in games:
        comments = re.findall(r"\{([^}]*)\}", g["text"])
        g["ending"] = comments[-1] if comments else ""
        body = re.sub(r"\{[^}]*\}", " ", g["text"])
        g["plies"] = len([t for t in body.split()
                          if not re.match(r"^\d+\.+$", t) and t not in ("1-0", "0-1", "1/2-1/2", "*")])
    return games


def ketril_colour(game):
    if KETRIL_NAME in game["tags"].get("White", ""):
        return "white"
    if KETRIL_NAME in game["tags"].get("Black", ""):
        return "black"
    return None


def time_loser(ending):
    if re.search(r"White wins on time|Black's flag fell", ending):
        return "black"
    if re.search(r"Black wins on time|White's flag fell", ending):
        return "white"
    return None


# ---------------------------------------------------------------- the debug log

def parse_debug_log(path):
    """(ms, direction, engine, text) for every message to or from an engine.

    XBoard writes a message of several lines (the init string, "xboard" with
    "protover 2") as one entry whose further lines carry no prefix; those lines
    become records of their own with the same time stamp. Every other line is
    XBoard's own report, direction "log".
    """
    records, last = [], None
    pattern = re.compile(r"^(\d+) ([<>])(first|second)\s?: ?(.*)$")
    continuation = re.compile(r"^(protover \d+|new|random|variant \S+|force|easy|hard|post|nopost)$")
    for line in read_lines(path):
        m = pattern.match(line)
        if m:
            last = (int(m.group(1)), m.group(2), m.group(3))
            records.append(last + (m.group(4),))
        elif last is not None and last[1] == ">" and continuation.match(line):
            records.append(last + (line,))
        else:
            last = None
            records.append((None, "log", None, line))
    return records


def think_times(records):
    """KetrilNR's searched moves as (ms from the line that started its think
    to its move, the deepest iteration posted); book moves left out."""
    thinks, started, deepest, book = [], None, 0, False
    for ms, direction, engine, text in records:
        if engine != "first":
            continue
        if direction == ">" and (re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?|go", text)):
            started, deepest, book = ms, 0, False
        elif direction == "<":
            m = re.match(r"(\d+) -?\d+ \d+ \d+ ", text)
            if m:
                deepest = max(deepest, int(m.group(1)))
            if "(Book move)" in text:
                book = True
            if text.startswith("move ") and started is not None:
                if not book:
                    thinks.append((ms - started, deepest))
                started = None
    return thinks


def judge_limits(records, depth, search_time, where):
    """sd and st: XBoard sent them, and KetrilNR kept to them."""
    problems = []
    sent = [r[3] for r in records if r[1] == ">" and r[2] == "first"]
    thinks = think_times(records)
    if depth:
        if f"sd {depth}" not in sent:
            problems.append(f"{where}: XBoard never sent sd {depth}")
        deeper = [d for _, d in thinks if d > depth]
        if deeper:
            problems.append(f"{where}: KetrilNR searched to depth {max(deeper)} under sd {depth}")
        if thinks and max(d for _, d in thinks) < depth:
            problems.append(f"{where}: KetrilNR never reached depth {depth}")
    if search_time:
        if f"st {search_time}" not in sent:
            problems.append(f"{where}: XBoard never sent st {search_time}")
        # every think ends in time, and a think is the whole time unless the
        # search ended first (a mate found, or the last depth)
        # (a margin for XBoard and a busy machine)
        late = [t for t, _ in thinks if t > 1000 * search_time + 1500]
        if late:
            problems.append(f"{where}: KetrilNR thought {max(late)} ms under st {search_time}")
        times = sorted(t for t, _ in thinks)
        if len(times) < 5 or times[len(times) // 2] < 800 * search_time:
            problems.append(f"{where}: KetrilNR's thinks under st {search_time}: {times} ms")
    return problems


def judge(matches, games_wanted, expect_book=False, depth=0, search_time=0):
    problems, notes = [], []
    all_games = []
    for match in matches:
        games = parse_pgn(match.pgn)
        all_games += games
        where = f"match {match.index}"
        if len(games) != match.games:
            problems.append(f"{where}: {len(games)} games in the PGN, {match.games} expected")
        for n, g in enumerate(games, 1):
            label = f"{where} game {n}"
            result = g["tags"].get("Result", "?")
            colour = ketril_colour(g)
            if result not in ("1-0", "0-1", "1/2-1/2"):
                problems.append(f"{label}: no result ({result} {{{g['ending']}}})")
            if colour is None:
                problems.append(f"{label}: the name \"{KETRIL_NAME}\" is not in the PGN "
                                f"(White \"{g['tags'].get('White')}\", Black \"{g['tags'].get('Black')}\")")
            if re.search(r"[Ii]llegal|[Ff]orfeit|claim|exited|[Ee]rror", g["ending"]):
                problems.append(f"{label}: ended by \"{g['ending']}\"")
            loser = time_loser(g["ending"])
            if loser is not None and loser == colour:
                problems.append(f"{label}: KetrilNR ({colour}) lost on time: \"{g['ending']}\"")
            elif loser is not None:
                notes.append(f"{label}: Fairy-Max lost on time")

        records = parse_debug_log(match.debug)
        if not records:
            problems.append(f"{where}: no XBoard debug log")
        for ms, direction, engine, text in records:
            if direction == "log" and re.search(
                    r"Illegal move|Forfeit|False illegal|False win|False draw|exited unexpectedly", text):
                problems.append(f"{where}: XBoard: {text.strip()}")
            if direction == "<" and re.match(r"(Illegal move|Error)", text):
                problems.append(f"{where}: {NAMES[engine]} said \"{text.strip()}\"")

        problems += judge_limits(records, depth, search_time, where)

        if expect_book:
            book_moves = sum(1 for r in records if r[1] == "<" and r[2] == "first" and "(Book move)" in r[3])
            if book_moves == 0:
                problems.append(f"{where}: KetrilNR played no book move")
            if any("Couldn't open book file" in line for line in read_lines(match.ketril_stderr)):
                problems.append(f"{where}: KetrilNR did not find its book")

        # KetrilNR's standard error: its known messages, and nothing from a sanitizer.
        known = ("Couldn't open book file ketril.obk!", "Proceeding without book.",
                 "Could not open file gameend.txt!")
        others = [line for line in read_lines(match.ketril_stderr) if line.strip() and line not in known]
        if any(re.search(r"Sanitizer|runtime error|LeakSanitizer", line) for line in others):
            problems.append(f"{where}: sanitizer report on KetrilNR's standard error, see {match.ketril_stderr}")
        elif others:
            notes.append(f"{where}: KetrilNR wrote on standard error: {others[0]!r}"
                         + (f" and {len(others) - 1} more lines" if len(others) > 1 else ""))

        # Handshake: the feature line must arrive long before XBoard gives up waiting.
        sent_at = None
        for ms, direction, engine, text in records:
            if engine != "first":
                continue
            if direction == ">" and text.startswith("protover"):
                sent_at = ms
            elif direction == "<" and text.startswith("feature") and "done=1" in text and sent_at is not None:
                if ms - sent_at >= FEATURE_WAIT_MS - 2000:
                    problems.append(f"{where}: feature line {ms - sent_at} ms after protover")
                sent_at = None
            elif direction == ">" and text == "quit":
                if sent_at is not None:
                    problems.append(f"{where}: KetrilNR quit without sending its features")
                sent_at = None
        starts = sum(1 for r in records if r[1] == ">" and r[2] == "first" and r[3].startswith("protover"))
        accepted = sum(1 for r in records if r[1] == ">" and r[2] == "first" and r[3] == "accepted done")
        if starts != accepted:
            problems.append(f"{where}: {starts} KetrilNR starts, {accepted} feature lines accepted")
        rejected = [r[3] for r in records if r[1] == ">" and r[2] == "first" and r[3].startswith("rejected")]
        if rejected:
            problems.append(f"{where}: XBoard rejected features of KetrilNR: {', '.join(rejected)}")

        # Every ping gets its pong, except one that XBoard followed at once by
        # "quit" (it does so when it replaces the engine before the first game).
        waiting, previous = {}, {}
        for ms, direction, engine, text in records:
            if engine is None:
                continue
            pending = waiting.setdefault(engine, [])
            if direction == ">":
                m = re.match(r"ping (\d+)$", text)
                if m:
                    pending.append(m.group(1))
                elif text == "quit":
                    excused = [previous[engine][5:]] if previous.get(engine, "").startswith("ping ") else []
                    unanswered = [n for n in pending if n not in excused]
                    if unanswered:
                        (problems if engine == "first" else notes).append(
                            f"{where}: {NAMES[engine]} quit with pings {unanswered} unanswered")
                    pending.clear()
                previous[engine] = text
            else:
                m = re.match(r"pong (\d+)$", text)
                if m and m.group(1) in pending:
                    pending.remove(m.group(1))
                elif m:
                    (problems if engine == "first" else notes).append(
                        f"{where}: {NAMES[engine]}: pong {m.group(1)} without its ping")
        for engine, pending in waiting.items():
            if pending:
                (problems if engine == "first" else notes).append(
                    f"{where}: {NAMES[engine]} did not answer pings {pending}")

        # Exit statuses written by the wrappers. XBoard sends Fairy-Max SIGINT at
        # every move and SIGTERM at "quit" (it did not turn them off in its
        # features); KetrilNR turned both off and must end by "quit" with status 0.
        started, ended, signalled = {}, {}, {}
        for line in read_lines(match.status):
            fields = line.split()
            if len(fields) == 3 and fields[0] == "start":
                started[fields[2]] = fields[1]
            elif len(fields) == 4 and fields[0] == "signal":
                signalled.setdefault(fields[2], []).append(fields[3])
            elif len(fields) == 4 and fields[0] == "exit":
                ended[fields[2]] = int(fields[3])
        ketril_starts = [pid for pid, who in started.items() if who == "ketril"]
        if len(ketril_starts) < match.games:
            problems.append(f"{where}: only {len(ketril_starts)} KetrilNR processes for {match.games} games")
        for pid, who in started.items():
            code = ended.get(pid)
            if who == "ketril":
                if pid in signalled:
                    problems.append(f"{where}: XBoard sent KetrilNR process {pid} "
                                    f"signals {sorted(set(signalled[pid]))}")
                if code is None:
                    problems.append(f"{where}: KetrilNR process {pid} was killed or never ended")
                elif code != 0:
                    problems.append(f"{where}: KetrilNR process {pid} ended with status {code}")
            elif code is None or (code != 0 and not (code == 143 and "TERM" in signalled.get(pid, []))):
                notes.append(f"{where}: Fairy-Max process {pid} ended with status {code}")
    if len(all_games) != games_wanted:
        problems.append(f"{len(all_games)} games played, {games_wanted} wanted")
    return all_games, problems, notes


# ---------------------------------------------------------------- the score

def elo_of(score):
    return -400.0 * math.log10(1.0 / score - 1.0) + 0.0


def score_report(games):
    wins = losses = draws = 0
    by_colour = {"white": [0, 0, 0], "black": [0, 0, 0]}
    endings = {}
    for g in games:
        colour = ketril_colour(g)
        result = g["tags"].get("Result")
        if colour is None or result not in ("1-0", "0-1", "1/2-1/2"):
            continue
        if result == "1/2-1/2":
            draws += 1
            by_colour[colour][2] += 1
        elif (result == "1-0") == (colour == "white"):
            wins += 1
            by_colour[colour][0] += 1
        else:
            losses += 1
            by_colour[colour][1] += 1
        kind = re.sub(r"^Xboard adjudication: |^XBoard adjudication: ", "", g["ending"]) or result
        endings[kind] = endings.get(kind, 0) + 1
    n = wins + losses + draws
    lines = []
    if n == 0:
        return ["no finished games"]
    points = wins + 0.5 * draws
    s = points / n
    lines.append(f"KetrilNR vs Fairy-Max: +{wins} -{losses} ={draws} of {n} games, "
                 f"score {points:g}/{n} = {100 * s:.1f}%")
    for colour in ("white", "black"):
        w, l, d = by_colour[colour]
        lines.append(f"  as {colour}: +{w} -{l} ={d}")
    lines.append("  endings: " + ", ".join(f"{k} {v}" for k, v in sorted(endings.items(), key=lambda kv: -kv[1])))
    # Standard error of the mean score per game, then the logistic Elo curve.
    variance = (wins * (1 - s) ** 2 + losses * s ** 2 + draws * (0.5 - s) ** 2) / n
    se = math.sqrt(variance / n)
    low, high = s - 1.96 * se, s + 1.96 * se

    def elo_text(x):
        if x <= 0:
            return "-inf"
        if x >= 1:
            return "+inf"
        return f"{elo_of(x):+.0f}"

    if 0 < s < 1:
        margin = ""
        if 0 < low and high < 1:
            margin = f" +/- {(elo_of(high) - elo_of(low)) / 2:.0f}"
        lines.append(f"Elo difference: {elo_of(s):+.0f}{margin} "
                     f"(95% interval {elo_text(low)} .. {elo_text(high)})")
    else:
        lines.append(f"Elo difference: {elo_text(s)} (all games {'won' if s == 1 else 'lost'}; "
                     f"95% interval of the score {100 * max(low, 0):.0f}%..{100 * min(high, 1):.0f}%)")
    plies = [g["plies"] for g in games]
    lines.append(f"  game length: {sum(plies) / len(plies):.0f} plies on average, {max(plies)} longest")
    return lines


def time_report(games):
    """Seconds per move that each side spent, from XBoard's "{score/depth time}" comments."""
    spent = {"KetrilNR": [], "Fairy-Max": []}
    for g in games:
        colour = ketril_colour(g)
        text = g["text"]
        # Walk moves and comments in order; a comment follows the move it describes.
        ply = 0
        for m in re.finditer(r"\{([^}]*)\}|(\d+\.+)|([^\s{}]+)", text):
            if m.group(3) and m.group(3) not in ("1-0", "0-1", "1/2-1/2", "*"):
                ply += 1
            elif m.group(1):
                t = re.match(r"\s*[-+]?[\d.]+/\d+\s+([\d.]+)", m.group(1))
                if t and ply > 0:
                    white_moved = ply % 2 == 1
                    side = "KetrilNR" if white_moved == (colour == "white") else "Fairy-Max"
                    spent[side].append(float(t.group(1)))
    lines = []
    for side, values in spent.items():
        if values:
            lines.append(f"  {side}: {sum(values) / len(values):.2f} s per move on average "
                         f"over {len(values)} moves, longest {max(values):.1f} s")
    return lines


def longest_run(tc, inc, mps, games):
    """Seconds that `games` games in a row can take when both sides use their
    whole clock over 150 moves each, plus start-up and the pauses between games."""
    if ":" in tc:
        minutes, seconds = tc.split(":", 1)
        base = 60 * float(minutes) + float(seconds)
    else:
        base = 60 * float(tc)
    per_side = base * math.ceil(150 / mps) if mps else base + 150 * float(inc)
    return games * (2 * per_side + 20) + 60


def show_progress(matches, reported, total):
    """Prints one line for every game saved since the last call.

    reported: games already printed, per match; returns it updated."""
    for m in matches:
        games = parse_pgn(m.pgn)
        for g in games[reported.get(m.index, 0):]:
            if not re.search(r"(1-0|0-1|1/2-1/2|\*)$", g["text"]):
                break  # still being written
            done = sum(reported.values()) + 1
            print(f"game {done}/{total} (match {m.index}, KetrilNR {ketril_colour(g) or '?'}): "
                  f"{g['tags'].get('Result')} {{{g['ending']}}} after {g['plies']} plies", flush=True)
            reported[m.index] = reported.get(m.index, 0) + 1
    return reported


def on_terminate(signum, frame):
    # ctest or the user stops the run: leave through the finally block that
    # stops XBoard, the engines and the X server.
    raise SystemExit(1)


def main():
    signal.signal(signal.SIGTERM, on_terminate)
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--ketril", required=True, help="the ketril executable")
    add_prefix_option(p)
    p.add_argument("--games", type=int, default=2, help="games in all (default 2)")
    p.add_argument("--matches", type=int, default=1, help="XBoard instances in parallel, each on its own display")
    p.add_argument("--tc", default="0:10", help="XBoard -tc: minutes or minutes:seconds (default 0:10)")
    p.add_argument("--inc", default="0.1", help="XBoard -inc: increment in seconds (default 0.1)")
    p.add_argument("--mps", type=int, default=0, help="moves per session (classical control); 0 = increment control")
    p.add_argument("--book", help="PGN file: build ketril.obk from it in the engine's directory")
    p.add_argument("--engine-line", help="XBoard engine-list entry (.eng file): start KetrilNR as it says, "
                   "in the folder it names, instead of with this script's own options")
    p.add_argument("--engine-args", default="",
                   help="further words on KetrilNR's command line, e.g. \"-search strong\"")
    p.add_argument("--expect-book", action="store_true", help="fail unless KetrilNR played book moves")
    p.add_argument("--depth", type=int, default=0, help="XBoard -searchDepth: both engines think to this depth")
    p.add_argument("--search-time", type=int, default=0,
                   help="XBoard -searchTime: both engines think this many seconds a move")
    p.add_argument("--adjudicate-moves", type=int, default=0, help="XBoard declares a draw after this many moves")
    p.add_argument("--resign-score", type=int, default=0,
                   help="XBoard declares a loss when both engines agree for 6 plies that the loser is this many centipawns behind")
    p.add_argument("--fairymax-hash", type=int, default=20, help="Fairy-Max hash size argument (default 20)")
    p.add_argument("--timeout", type=float,
                   help="seconds for the whole run (default: the longest the games can last at this time control)")
    p.add_argument("--out", required=True, help="working folder: games, logs, engine status")
    p.add_argument("--report", action="store_true", help="print the score, the Elo estimate and the time use")
    args = p.parse_args()

    tools = {name: find_tool(names) for name, names in TOOLS.items()}
    missing = [name for name, path in tools.items() if path is None]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed "
              "(./scripts/install-deps xboard xvfb fairymax tmux)")
        return SKIP
    if not os.access(args.ketril, os.X_OK):
        print(f"FAIL: {args.ketril} is not an executable")
        return 1

    home = use_private_home()
    if xboard_environment(home) is None:
        print("SKIP: " + NO_NSS_WRAPPER.split(": ", 1)[1])
        return SKIP
    root = os.path.abspath(args.out)
    os.makedirs(root, exist_ok=True)
    # XBoard alternates the colours from game to game, KetrilNR white first:
    # every match gets an even share of the games (the odd one goes to the
    # first), so that both colours are played equally often.
    pairs = args.games // 2
    k = max(1, min(args.matches, pairs))
    matches = [Match(i + 1, args, tools, root, home) for i in range(k)]
    share = [2 * (pairs // k) + (2 if i < pairs % k else 0) for i in range(k)]
    share[0] += args.games % 2
    if args.timeout is None:
        args.timeout = longest_run(args.tc, args.inc, args.mps, max(share))
    deadline = time.time() + args.timeout
    problems = []
    try:
        for match, games in zip(matches, share):
            err = match.prepare(games) or match.start()
            if err:
                problems.append(f"match {match.index}: {err}")
        reported = {}
        while not problems and any(m.xboard.poll() is None for m in matches) and time.time() < deadline:
            time.sleep(0.5)
            reported = show_progress(matches, reported, args.games)
        show_progress(matches, reported, args.games)
    finally:
        timed_out = [m.index for m in matches if m.finish()]
    if timed_out and not problems:
        problems.append(f"match(es) {timed_out} still running after {args.timeout:g} s")
    wall = time.time() - min((m.started for m in matches if m.started), default=time.time())

    games, found, notes = judge(matches, args.games, args.expect_book, args.depth, args.search_time) if any(m.started for m in matches) else ([], [], [])
    problems += found
    pgn_all = os.path.join(root, "games.pgn")
    with open(pgn_all, "w") as out:
        for m in matches:
            for line in read_lines(m.pgn):
                out.write(line + "\n")
    base = args.tc if ":" in args.tc else f"{args.tc} min"
    control = f"{args.mps} moves in {base}" if args.mps else f"{base} + {args.inc} s"
    print(f"{len(games)} games in {wall:.0f} s, {k} XBoard instance(s), time control {control}; "
          f"games in {pgn_all}")
    if args.report or problems:
        for line in score_report(games) if games else []:
            print(line)
        for line in time_report(games) if games else []:
            print(line)
    for note in notes:
        print("note:", note)
    if problems:
        for problem in problems:
            print("FAIL:", problem)
        print(f"logs in {root}")
        return 1
    print("PASS: every game finished, no illegal move or claim, no crash, no time forfeit by "
          "KetrilNR, handshake accepted, every ping answered")
    return 0


if __name__ == "__main__":
    sys.exit(main())
