#!/usr/bin/env python3
"""A person plays KetrilNR in the real XBoard, under a headless X server.

XBoard is started as the README tells a person to start it (-variant fairy
-testLegality true: the engine describes the orthodox board and the nightrider
to XBoard, which then referees every move). The person's moves are made with
the mouse, square by square, through xdotool; a second KetrilNR process, fed
the same game, chooses them, so they are always legal. The session:

  1. KetrilNR plays Black, with Ponder Next Move on (XBoard's default). The
     person asks Engine > Book (the book's moves pop up), moves, asks
     Engine > Hint and plays the move hinted (the engine pondered on it:
     thinking lines between its move and the person's), takes one move back
     with Retract Move (Ctrl-X), plays on and resigns (F9).
  2. New Game (Ctrl-N), Machine White (Ctrl-W): KetrilNR plays White; the
     person plays Black and resigns.
  3. New Game, Edit Position (Shift-Ctrl-E): pieces are dragged away and
     moved, then Machine White: XBoard sends the position with "setboard"
     and KetrilNR plays White from it.
  4. New Game, Edit Game (Ctrl-E): both sides' moves, clicked, with an
     en-passant capture and castling, and promotions to a nightrider typed on
     the board (the engine checks each); then Machine White.
  5. New Game, Analysis Mode (Ctrl-A): the person plays a few moves of both
     sides; the engine posts thinking lines for each position and plays no
     move; Edit Game (Ctrl-E) leaves the analysis.
  6. New Game, Edit > Paste Position (Shift-Ctrl-V) of a FEN the person
     copied from elsewhere (xclip puts it on the clipboard): XBoard sends it
     with "setboard"; Machine Black: KetrilNR plays Black from it.

Judged from XBoard's debug log, the games it saved and screenshots:
  - the variant is fairy with the orthodox set-up from the engine, and XBoard
    never switches to another variant;
  - the engine was started once and never restarted;
  - no "Illegal move" and no "Error" either way;
  - every engine move is in XBoard's saved game, in the order the log shows
    the moves and take-backs, and the board in the screenshot at the end of
    each game shows the position the saved game leads to;
  - every move of the saved games is legal under nightrider rules
    (ketril_pgn_check replays them on the engine library's board).

Exit status: 0 passed, 1 failed, 77 skipped (XBoard, Xvfb, xdotool or xclip
missing).
"""

import argparse
import os
import re
import select
import shlex
import shutil
import struct
import subprocess
import sys
import time
import zlib

from harness import (NO_NSS_WRAPPER, add_prefix_option, engine_under_xboard, engine_words, find_tool,
                     start_display, stop, use_private_home, xboard_environment)

SKIP = 77
TOOLS = {"xboard": ["/usr/games/xboard", "xboard"], "Xvfb": ["/usr/bin/Xvfb", "Xvfb"],
         "xdotool": ["/usr/bin/xdotool", "xdotool"], "xclip": ["/usr/bin/xclip", "xclip"]}
# A position a person might copy from a web page: black to move, the white
# pawn just stepped to e4 (en passant possible on e3), castling both ways.
PASTED_FEN = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 4"
THINKING = r"<first : -?\d+ -?\d+ \d+ \d+ "  # a thinking line of the engine, as XBoard logs it
LIGHT = (0xE8, 0xD4, 0xA8)  # square colours of this session, plain (no texture)
DARK = (0xA8, 0x78, 0x48)


class Failure(Exception):
    pass


# ---------------------------------------------------------------- the screen

def read_screen(path):
    """The Xvfb frame buffer (XWD format, 32 bits a pixel) as (width, height, rgb rows)."""
    with open(path, "rb") as f:
        data = f.read()
    h = struct.unpack(">25I", data[:100])
    header_size, width, height, byte_order, bytes_per_line, ncolors = h[0], h[4], h[5], h[7], h[12], h[19]
    offset = header_size + ncolors * 12
    rows = []
    for y in range(height):
        row = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        if byte_order == 0:  # least significant byte first: blue, green, red, pad
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        else:
            rgb[0::3], rgb[1::3], rgb[2::3] = row[1::4], row[2::4], row[3::4]
        rows.append(bytes(rgb))
    return width, height, rows


def write_png(path, width, height, rows, box=None):
    """Writes the screen (or the box x0, y0, x1, y1 of it) as a PNG file."""
    x0, y0, x1, y1 = box or (0, 0, width, height)
    raw = b"".join(b"\0" + rows[y][3 * x0:3 * x1] for y in range(y0, y1))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", x1 - x0, y1 - y0, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pixel(rows, x, y):
    r = rows[y]
    return r[3 * x], r[3 * x + 1], r[3 * x + 2]


def near(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def find_board(width, height, rows):
    """The board's left, top and square size: the box of the square colours."""
    xs, ys = [], []
    for y in range(0, height, 2):
        for x in range(0, width, 2):
            p = pixel(rows, x, y)
            if near(p, LIGHT, 4) or near(p, DARK, 4):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    left, top, right, bottom = min(xs), min(ys), max(xs), max(ys)
    size = round((right - left) / 8)
    if size < 20 or abs((bottom - top) - (right - left)) > size // 2:
        return None
    return left, top, size


def read_squares(rows, board):
    """Per square (a1 = (0, 0)): 'w' for a white piece, 'b' for a black one,
    '.' for an empty square, told apart by the colours inside the square."""
    left, top, size = board
    seen = {}
    for rank in range(8):
        for file in range(8):
            x0 = left + file * size + size // 6
            y0 = top + (7 - rank) * size + size // 6
            light = dark = other = 0
            for y in range(y0, y0 + size * 2 // 3, 2):
                for x in range(x0, x0 + size * 2 // 3, 2):
                    p = pixel(rows, x, y)
                    if near(p, LIGHT) or near(p, DARK):
                        continue
                    lum = sum(p) / 3
                    if lum > 200:
                        light += 1
                    elif lum < 70:
                        dark += 1
                    else:
                        other += 1
            total = light + dark + other
            if total < 12:
                seen[(file, rank)] = "."
            else:
                seen[(file, rank)] = "w" if light > dark else "b"
    return seen


def squares_of_placement(placement):
    """The same per-square colours from a FEN piece placement."""
    seen = {}
    for row, text in enumerate(placement.split("/")):
        rank, file = 7 - row, 0
        for c in text:
            if c.isdigit():
                for _ in range(int(c)):
                    seen[(file, rank)] = "."
                    file += 1
            else:
                seen[(file, rank)] = "w" if c.isupper() else "b"
                file += 1
    return seen


# ---------------------------------------------------------------- the session

class Session:
    def __init__(self, args, tools, home):
        self.args = args
        self.tools = tools
        self.home = home
        self.out = os.path.abspath(args.out)
        shutil.rmtree(self.out, ignore_errors=True)
        for sub in ("fb", "engine"):
            os.makedirs(os.path.join(self.out, sub))
        self.debug = os.path.join(self.out, "xboard-debug.log")
        self.pgn = os.path.join(self.out, "games.pgn")
        self.xvfb = self.xboard = self.helper = self.clipboard = None
        self.display = None
        self.board = None
        self.read_from = 0
        self.t0 = time.time()
        self.final_screens = []  # per game: squares seen just before resigning
        self.log_games = []      # per game: the moves as the debug log tells them

    # -- processes
    def start(self):
        if self.args.book:
            # the shipped book, as `make run` gives it to a person
            with open(os.path.join(self.out, "book.log"), "w") as log:
                subprocess.run(engine_words(self.args.prefix, self.args.ketril) + ["-mbook", os.path.abspath(self.args.book)],
                               cwd=os.path.join(self.out, "engine"), stdout=log, stderr=log,
                               stdin=subprocess.DEVNULL, timeout=120, check=True)
        self.xvfb, number = start_display(self.tools["Xvfb"], os.path.join(self.out, "xvfb.log"),
                                          "640x560x24", ("-fbdir", os.path.join(self.out, "fb")))
        if self.xvfb is None:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        # a home of the test's own (main made it), for XBoard and all it starts
        self.env = dict(os.environ, DISPLAY=self.display)
        xboard_env = xboard_environment(self.home, DISPLAY=self.display)
        # The person's side of the board is played by a second KetrilNR.
        engine = engine_words(self.args.prefix, self.args.ketril) + shlex.split(self.args.engine_args)
        self.helper = subprocess.Popen(engine, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       cwd=os.path.join(self.out, "engine"), text=True, bufsize=1)
        self.helper_pending = ""
        self.tell("xboard\nprotover 2")
        self.helper_new()
        self.wait_helper(lambda line: line.startswith("feature"), 15)
        # XBoard as the README starts it, plus a plain board (no wood texture,
        # no move highlights) whose squares a screenshot can read, and the
        # records this test judges from.
        # (XBoard splits the engine's command line at blanks itself)
        command = [self.tools["xboard"], "-fcp", " ".join(engine_under_xboard(engine)),
                   "-fd", os.path.join(self.out, "engine"), "-variant", "fairy", "-testLegality", "true",
                   "-tc", "0:40", "-mps", "40",
                   "-useBoardTexture", "false", "-lightSquareColor", "#%02X%02X%02X" % LIGHT,
                   "-darkSquareColor", "#%02X%02X%02X" % DARK, "-highlightLastMove", "false",
                   "-highlightMoveWithArrow", "false", "-animateMoving", "false", "-flashCount", "0",
                   "-showTargetSquares", "false", "-autoFlipView", "false", "-popupExitMessage", "false",
                   "-saveSettingsOnExit", "false", "-soundProgram", "", "-ponderNextMove", "true",
                   # settings of its own, kept with the test's records
                   "-settingsFile", os.path.join(self.out, "xboardrc"),
                   "-saveSettingsFile", os.path.join(self.out, "xboardrc"),
                   "-saveGameFile", self.pgn, "-debug", "-nameOfDebugFile", self.debug]
        self.xboard_out = open(os.path.join(self.out, "xboard-output.txt"), "w")
        self.xboard = subprocess.Popen(command, cwd=self.out, env=xboard_env, stdout=self.xboard_out,
                                       stderr=self.xboard_out, stdin=subprocess.DEVNULL,
                                       start_new_session=True)
        self.wait_log(r"<first : pong 1$", 20)
        time.sleep(0.5)
        width, height, rows = self.screen()
        self.board = find_board(width, height, rows)
        if self.board is None:
            raise Failure("no board found in the screenshot")

    def finish(self):
        stop(self.xboard, grace=5)
        if self.helper is not None and self.helper.poll() is None:
            try:
                self.helper.stdin.write("quit\n")
                self.helper.stdin.flush()
            except (BrokenPipeError, OSError):
                pass
            try:
                self.helper.wait(3)
            except subprocess.TimeoutExpired:
                self.helper.kill()
                self.helper.wait()
        stop(self.clipboard)
        stop(self.xvfb)

    # -- the helper that chooses the person's moves
    def trace(self, text):
        with open(os.path.join(self.out, "session.txt"), "a") as f:
            f.write(f"{time.time() - self.t0:7.2f} {text}\n")

    def tell(self, text):
        self.trace("to helper: " + text.replace("\n", " | "))
        self.helper.stdin.write(text + "\n")
        self.helper.stdin.flush()

    def wait_helper(self, wanted, timeout):
        """The helper's next output line for which wanted() holds."""
        deadline = time.time() + timeout
        fd = self.helper.stdout.fileno()
        while time.time() < deadline:
            while "\n" in self.helper_pending:
                line, self.helper_pending = self.helper_pending.split("\n", 1)
                if wanted(line.strip()):
                    return line.strip()
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                chunk = os.read(fd, 4096)
                if not chunk:
                    break
                text = chunk.decode(errors="replace")
                self.trace("from helper: " + text.replace("\n", " | "))
                self.helper_pending += text
        raise Failure("the move-choosing engine did not answer")

    def helper_new(self):
        """A new game for the helper, in force mode, with short thinks."""
        self.tell("new\nlevel 40 0:02 0\nnopost\nforce")

    def choose_move(self):
        """A legal move for the person; never a promotion other than to a queen."""
        self.tell("time 20\notim 20\ngo")
        move = self.wait_helper(lambda line: line.startswith("move "), 20).split()[1]
        self.tell("force")
        if len(move) == 5 and move[4] != "q":
            # a person's click promotes to a queen here: the helper follows
            self.tell("undo\n" + move[:4] + "q")
            move = move[:4] + "q"
        return move

    # -- the debug log
    def log_lines(self):
        try:
            with open(self.debug, errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_log(self, pattern, timeout, after=None):
        """Waits for a log line matching pattern, among the lines from index
        `after` on (default: where the last wait left off); returns its text."""
        start = self.read_from if after is None else after
        deadline = time.time() + timeout
        regex = re.compile(pattern)
        while time.time() < deadline:
            lines = self.log_lines()
            for i in range(start, len(lines)):
                if regex.search(lines[i]):
                    self.read_from = i + 1
                    return lines[i]
            time.sleep(0.1)
        raise Failure(f"XBoard's log never showed /{pattern}/ (see {self.debug})")

    # -- the person's hands
    def xdo(self, *words):
        self.trace("xdotool " + " ".join(words))
        subprocess.run([self.tools["xdotool"]] + list(words), env=self.env, check=True, timeout=10)

    def square_centre(self, name, flipped=False):
        left, top, size = self.board
        file, rank = ord(name[0]) - ord("a"), int(name[1]) - 1
        if flipped:
            file, rank = 7 - file, 7 - rank
        return left + file * size + size // 2, top + (7 - rank) * size + size // 2

    def click_square(self, name):
        x, y = self.square_centre(name)
        self.xdo("mousemove", str(x), str(y), "click", "1")
        time.sleep(0.25)

    def drag(self, source, target=None):
        x1, y1 = self.square_centre(source)
        if target is None:  # off the board: the piece is taken away
            x2, y2 = self.board[0] + 9 * self.board[2], y1
        else:
            x2, y2 = self.square_centre(target)
        self.xdo("mousemove", str(x1), str(y1), "mousedown", "1", "sleep", "0.2",
                 "mousemove", str((x1 + x2) // 2), str((y1 + y2) // 2), "sleep", "0.1",
                 "mousemove", str(x2), str(y2), "sleep", "0.2", "mouseup", "1")
        time.sleep(0.3)

    def key(self, name):
        x, y = self.square_centre("d5")
        self.xdo("mousemove", str(x), str(y), "key", name)
        time.sleep(0.6)

    def engine_menu(self, item):
        """Opens the Engine menu from the keyboard (F10, then five menus to the
        right) and chooses its item-th entry (1: Edit Engine List ... 7: Hint,
        8: Book). Home first: whether a menu opens with its first entry
        selected depends on where the pointer is."""
        x, y = self.square_centre("d5")
        self.xdo("mousemove", str(x), str(y), "key", "F10")
        time.sleep(0.3)
        for _ in range(5):
            self.xdo("key", "Right")
            time.sleep(0.15)
        self.xdo("key", "Home")
        time.sleep(0.15)
        for _ in range(item - 1):
            self.xdo("key", "Down")
            time.sleep(0.15)
        self.xdo("key", "Return")
        time.sleep(0.6)

    def close_popup(self):
        """Presses OK in the message XBoard popped up."""
        self.xdo("key", "Return")
        time.sleep(0.4)

    def ask_book(self):
        """Engine > Book; returns the lines of the engine's answer before the
        empty line that ends it."""
        mark = len(self.log_lines())
        self.engine_menu(8)
        self.wait_log(r">first : bk$", 10, after=mark)
        start = self.read_from
        self.wait_log(r"<first : $", 10)
        lines = [l.split("<first : ", 1)[1] for l in self.log_lines()[start:self.read_from - 1]
                 if "<first : " in l]
        self.close_popup()
        return lines

    def ask_hint(self):
        """Engine > Hint; returns the move the engine suggests."""
        mark = len(self.log_lines())
        self.engine_menu(7)
        self.wait_log(r">first : hint$", 10, after=mark)
        move = self.wait_log(r"<first : Hint: \S+$", 10).split()[-1]
        self.close_popup()
        return move

    def screen(self):
        return read_screen(os.path.join(self.out, "fb", "Xvfb_screen0"))

    # -- moves
    def person_moves(self):
        move = self.choose_move()
        mark = len(self.log_lines())
        self.click_square(move[:2])
        self.click_square(move[2:4])
        self.wait_log(r">first : " + re.escape(move) + "$", 10, after=mark)
        self.moves.append(move)

    def person_plays(self, move):
        """The person clicks a move of their own choice; the helper follows."""
        mark = len(self.log_lines())
        self.click_square(move[:2])
        self.click_square(move[2:4])
        self.wait_log(r">first : " + re.escape(move) + "$", 10, after=mark)
        self.tell(move)
        self.moves.append(move)

    def engine_moves(self):
        line = self.wait_log(r"<first : move \S+$", 30)
        move = line.split()[-1]
        self.tell(move)
        self.moves.append(move)

    def type_move(self, move):
        """A move typed on the board: XBoard opens its move box for it."""
        x, y = self.square_centre("d5")
        self.xdo("mousemove", str(x), str(y), "type", "--delay", "60", move)
        time.sleep(0.3)
        self.xdo("key", "Return")

    def edit_game_moves(self, moves):
        """Moves of both sides in Edit Game mode, where the engine only
        checks them: clicked, or typed for a promotion to a nightrider."""
        for move in moves:
            mark = len(self.log_lines())
            if len(move) == 5:
                self.type_move(move)
            else:
                self.click_square(move[:2])
                self.click_square(move[2:4])
            self.wait_log(r">first : " + re.escape(move) + "$", 10, after=mark)
            self.tell(move)
            self.moves.append(move)

    def take_back(self):
        mark = len(self.log_lines())
        self.key("ctrl+x")
        self.wait_log(r">first : remove$", 10, after=mark)
        self.tell("remove")
        del self.moves[-2:]

    def game_ended(self, after):
        """Whether XBoard ended the game (a mate, say) after log line `after`."""
        time.sleep(0.5)
        return any(">first : result " in line for line in self.log_lines()[after:])

    def end_game(self, result_pattern, started=None):
        """The person resigns, unless the game that started at log line
        `started` is over already; the board is read first."""
        time.sleep(0.5)
        width, height, rows = self.screen()
        self.final_screens.append(read_squares(rows, self.board))
        self.last_screen = (width, height, rows)
        mark = len(self.log_lines())
        if started is not None and self.game_ended(started):
            mark = started
        else:
            self.key("F9")
        self.wait_log(r">first : result " + result_pattern, 10, after=mark)
        self.log_games.append(list(self.moves))

    def new_game(self):
        """New Game (Ctrl-N); returns once XBoard has sent "new" to the engine."""
        mark = len(self.log_lines())
        self.key("ctrl+n")
        self.wait_log(r">first : new$", 10, after=mark)

    def play(self):
        # 1. KetrilNR has Black: XBoard starts in that mode. The book first.
        self.moves = []
        self.book_lines = self.ask_book()
        self.person_plays("a2a3")  # out of the book at once: the engine searches
        self.engine_moves()
        # the reply its search expects: the second move of its last line
        lines = self.log_lines()[:self.read_from]
        last = [l for l in lines if re.search(THINKING, l)][-1].split()
        # "<ms> <first : depth score time nodes move reply ..."
        self.expected = last[8] if len(last) > 8 else None
        # pondering: the engine thinks on the person's time, and the hint is
        # that reply; the person follows it
        self.wait_log(THINKING, 15)
        self.hint = self.ask_hint()
        self.person_plays(self.hint)
        self.engine_moves()
        self.person_moves()
        self.engine_moves()
        self.take_back()
        for _ in range(3):
            self.person_moves()
            self.engine_moves()
        self.end_game(r"0-1")

        # 2. New Game, KetrilNR has White
        self.new_game()
        self.helper_new()
        self.moves = []
        self.key("ctrl+w")
        for _ in range(4):
            self.engine_moves()
            self.person_moves()
        self.engine_moves()
        self.end_game(r"1-0")

        # 3. New Game, Edit Position, KetrilNR has White from there
        self.new_game()
        self.key("ctrl+shift+e")
        self.drag("b1")        # White without its queen's nightrider
        self.drag("g8")        # Black without its king's nightrider
        self.drag("d2", "d4")  # a pawn set forward
        self.drag("e7", "e5")
        mark = len(self.log_lines())
        self.key("ctrl+w")
        # the engine asked for setboard: XBoard sends the position as a FEN
        line = self.wait_log(r">first : setboard \S", 10, after=mark)
        self.helper_new()
        self.tell("setboard " + line.split(">first : setboard ", 1)[1])
        self.moves = []
        for _ in range(3):
            self.engine_moves()
            self.person_moves()
        self.engine_moves()
        self.end_game(r"1-0")

        # 4. New Game, Edit Game: both sides' moves with en passant, castling
        # and promotions to a nightrider; then KetrilNR plays White on
        self.new_game()
        self.helper_new()
        self.moves = []
        mark = len(self.log_lines())
        self.key("ctrl+e")
        self.wait_log(r">first : force$", 10, after=mark)
        self.edit_game_moves(["e2e4", "a7a6", "e4e5", "d7d5", "e5d6", "b8c6", "g1f3", "a6a5",
                              "f1e2", "a5a4", "e1g1", "a4a3", "d6c7", "a3b2", "c7d8n", "b2a1n"])
        self.key("ctrl+w")
        self.engine_moves()
        self.person_moves()
        self.engine_moves()
        self.end_game(r"1-0")

        # 5. New Game, Analysis Mode: the person moves both sides, the engine
        # analyses each position and plays nothing
        self.new_game()
        self.helper_new()
        mark = len(self.log_lines())
        self.key("ctrl+a")
        self.wait_log(r">first : analyze$", 10, after=mark)
        self.wait_log(THINKING, 15)
        # XBoard opens its Engine Output window over the top of the board:
        # the person moves it down, out of the way
        time.sleep(0.5)
        found = subprocess.run([self.tools["xdotool"], "search", "--name", "Engine Output"], env=self.env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        if not found:
            raise Failure("Analysis Mode opened no Engine Output window")
        for window in found:
            self.xdo("windowmove", window, "0", str(self.board[1] + 8 * self.board[2] + 30))
        time.sleep(0.3)
        self.analysed = []
        for _ in range(3):
            move = self.choose_move()
            mark = len(self.log_lines())
            self.click_square(move[:2])
            self.click_square(move[2:4])
            self.wait_log(r">first : " + re.escape(move) + "$", 10, after=mark)
            self.wait_log(THINKING, 15)
            self.analysed.append(move)
        self.analysis_log = (mark, len(self.log_lines()))
        mark = len(self.log_lines())
        self.key("ctrl+e")
        self.wait_log(r">first : exit$", 10, after=mark)

        # 6. New Game, Edit > Paste Position of a copied FEN; KetrilNR has Black
        self.new_game()
        self.clipboard = subprocess.Popen([self.tools["xclip"], "-selection", "clipboard", "-quiet"],
                                          stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, env=self.env, text=True)
        self.clipboard.stdin.write(PASTED_FEN)
        self.clipboard.stdin.close()
        time.sleep(0.5)
        mark = len(self.log_lines())
        self.key("ctrl+shift+v")
        line = self.wait_log(r">first : setboard \S", 10, after=mark)
        self.pasted = line.split(">first : setboard ", 1)[1]
        self.helper_new()
        self.tell("setboard " + self.pasted)
        self.moves = []
        started = len(self.log_lines())
        self.key("ctrl+b")
        # three moves each and a fourth of the engine's, then the person
        # resigns; unless the engine mates first (the game is then over)
        for _ in range(3):
            self.engine_moves()
            if self.game_ended(started):
                break
            self.person_moves()
        else:
            self.engine_moves()
        self.end_game(r"0-1", started)


# ---------------------------------------------------------------- judging

def judge(session, check_tool):
    problems = []
    lines = session.log_lines()
    starts = [l for l in lines if l.startswith("StartChildProcess")]
    if len(starts) != 1:
        problems.append(f"the engine was started {len(starts)} times, not once")
    variants = set(re.findall(r"recognized '(\w+)'", "\n".join(lines)))
    if variants != {"fairy"}:
        problems.append(f"XBoard used the variants {sorted(variants)}, not fairy alone")
    if not any(re.search(r"<first : setup \(PNBRQ\.+Kpnbrq\.+k\) 8x8\+0_fairy rnbqkbnr/pppppppp/8/8/8/8/"
                         r"PPPPPPPP/RNBQKBNR w KQkq - 0 1$", l) for l in lines):
        problems.append("the engine did not describe the orthodox board")
    for l in lines:
        if re.search(r"<first : (Illegal move|Error|tellusererror)|Illegal move|False illegal|exited unexpectedly", l):
            problems.append(f"XBoard's log: {l.strip()}")

    # Book and Hint: the book's moves with their shares, a hinted move that
    # was played (XBoard accepted it as legal), pondering seen
    if not session.book_lines:
        problems.append("Book: no answer before the empty line")
    for line in session.book_lines:
        if not re.fullmatch(r"\t(\S+ \d+%|no book moves)", line):
            problems.append(f"Book: a line that is no book move with its share: {line!r}")
    if session.args.book and any("no book moves" in l for l in session.book_lines):
        problems.append("Book: the shipped book has no move for the start position")
    if "hard" not in [l.split(">first : ", 1)[-1] for l in lines if ">first : " in l]:
        problems.append("Ponder Next Move on, but XBoard never sent hard")
    if session.hint != session.expected:
        problems.append(f"Hint gave {session.hint}; the engine's line expected {session.expected}")
    # Analysis: thinking lines after every move, no move played
    start, end = session.analysis_log
    analysis = lines[start:end]
    if any(re.search(r"<first : move ", l) for l in analysis):
        problems.append("the engine played a move in Analysis Mode")
    # Paste Position: the pasted FEN reached the engine as it was copied
    if session.pasted.split()[:4] != PASTED_FEN.split()[:4]:
        problems.append(f"Paste Position sent setboard {session.pasted}, not {PASTED_FEN}")

    checked = subprocess.run([check_tool, session.pgn], capture_output=True, text=True, timeout=30)
    games, current = [], None
    for line in checked.stdout.splitlines():
        word, _, rest = line.partition(" ")
        if word == "game":
            current = {"moves": [], "final": None}
            games.append(current)
        elif word == "move":
            current["moves"].append(rest)
        elif word == "final":
            current["final"] = rest
        elif word == "illegal":
            problems.append(f"saved game {len(games)}: ply {rest} is no legal nightrider move")
    if checked.returncode != 0 and not any("no legal" in p for p in problems):
        problems.append(f"ketril_pgn_check failed: {checked.stderr.strip()}")
    if len(games) != len(session.log_games):
        problems.append(f"{len(games)} games saved, {len(session.log_games)} played")
    for n, (saved, played) in enumerate(zip(games, session.log_games), 1):
        if saved["moves"] != played:
            problems.append(f"game {n}: XBoard saved {' '.join(saved['moves'])}; "
                            f"the log shows {' '.join(played)}")
        if saved["final"] and n <= len(session.final_screens):
            expected = squares_of_placement(saved["final"])
            seen = session.final_screens[n - 1]
            wrong = sorted(f"{chr(97 + f)}{r + 1}" for (f, r) in expected if expected[(f, r)] != seen[(f, r)])
            if wrong:
                problems.append(f"game {n}: the board on screen differs from the saved game on "
                                f"{', '.join(wrong)}")
    return problems, games


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ketril", required=True)
    add_prefix_option(parser)
    parser.add_argument("--check", required=True, help="the ketril_pgn_check program")
    parser.add_argument("--engine-args", default="",
                        help="further words on KetrilNR's command line, e.g. \"-search strong\"")
    parser.add_argument("--out", required=True)
    parser.add_argument("--screenshot", help="where to keep a picture of the board")
    parser.add_argument("--book", help="PGN file: the engine's book is built from it first")
    args = parser.parse_args()
    tools = {name: find_tool(names) for name, names in TOOLS.items()}
    missing = [name for name, path in tools.items() if path is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (./scripts/install-deps xboard xvfb xdotool xclip)")
        return SKIP
    home = use_private_home()
    if xboard_environment(home) is None:
        print(NO_NSS_WRAPPER)
        return SKIP
    session = Session(args, tools, home)
    started = time.time()
    try:
        session.start()
        session.play()
    except Failure as failure:
        session.finish()
        print(f"FAILED: {failure}")
        return 1
    session.finish()
    problems, games = judge(session, args.check)
    if args.screenshot and hasattr(session, "last_screen"):
        width, height, rows = session.last_screen
        left, top, size = session.board
        # XBoard's window: the board, with the menus and clocks above it
        write_png(args.screenshot, width, height, rows,
                  (0, 0, min(width, 2 * left + 8 * size + 20), min(height, top + 8 * size + 2)))
    print(f"{len(games)} games, {sum(len(g['moves']) for g in games)} plies, "
          f"{time.time() - started:.0f} s; files in {session.out}")
    if problems:
        for p in problems:
            print("FAILED: " + p)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
