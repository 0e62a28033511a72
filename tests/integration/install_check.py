#!/usr/bin/env python3
"""`make install` into a scratch folder, and what it installed.

Runs the top-level `make install` with DESTDIR set (default PREFIX, then
PREFIX=/opt/ketril) and checks the four pieces under DESTDIR/PREFIX:
  bin/ketril                              the program, which runs
  share/man/man6/ketril.6                 the manual page, which renders cleanly
                                          and names the installed paths
  share/games/ketril/ketril.obk           the opening book, a well-formed book file
  share/games/plugins/xboard/ketril.eng   the entry for XBoard's engine list,
                                          naming the installed program and folder
Then, installed without DESTDIR into a scratch prefix so that the entry's
paths are real: the program started in the entry's folder plays a book move,
and, when XBoard, Xvfb and Fairy-Max are there, one game inside XBoard started
from the entry's program and folder (xboard_match.py --engine-line, which adds
the match's variant options) is judged like the match.

Exit status: 0 passed, 1 failed.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PIECES = ("bin/ketril", "share/man/man6/ketril.6", "share/games/ketril/ketril.obk",
          "share/games/plugins/xboard/ketril.eng")


class Failure(Exception):
    pass


def make_install(source, build, log, prefix, destdir):
    args = ["make", "-C", source, "install", f"BUILD_DIR={os.path.abspath(build)}", f"PREFIX={prefix}"]
    if destdir:
        args.append(f"DESTDIR={destdir}")
    with open(log, "w") as out:
        code = subprocess.call(args, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                               timeout=600)
    if code != 0:
        raise Failure(f"{' '.join(args)} failed with status {code}; see {log}")


def check_tree(root, prefix):
    """The four pieces under root (DESTDIR + PREFIX), and nothing else of ours missing."""
    for piece in PIECES:
        path = os.path.join(root, piece)
        if not os.path.isfile(path):
            raise Failure(f"{path} was not installed")
    if not os.access(os.path.join(root, "bin/ketril"), os.X_OK):
        raise Failure("bin/ketril is not executable")

    book = open(os.path.join(root, "share/games/ketril/ketril.obk"), "rb").read()
    if len(book) < 4 or (len(book) - 4) % 12 != 0:
        raise Failure(f"ketril.obk has {len(book)} bytes, not 12 per record plus 4")
    (count,) = struct.unpack("<I", book[-4:])
    if count != (len(book) - 4) // 12 or count == 0:
        raise Failure(f"ketril.obk says {count} records, holds {(len(book) - 4) // 12}")

    lines = open(os.path.join(root, "share/games/plugins/xboard/ketril.eng")).read().splitlines()
    # XBoard's engine-list format: its fixed header line, the engine line, the variants
    if len(lines) != 3 or lines[0] != "plugin spec 0.0" or lines[2] != "nightrider":
        raise Failure(f"ketril.eng is not the plugin header, an engine line, the variants: {lines}")
    # the form XBoard's automatic installation reads: the program, started in
    # the book's folder (XBoard makes it "ketril -fd <folder>" in its list)
    if lines[1] != f"cd {prefix}/share/games/ketril;ketril":
        raise Failure(f"the engine line is not the program in the book's folder: {lines[1]}")

    # the manual page's XBoard example names the installed program and folder
    page = open(os.path.join(root, "share/man/man6/ketril.6")).read()
    for needed in (f"\\-fcp {prefix}/bin/ketril", f"\\-fd {prefix}/share/games/ketril",
                   f"The installed book is in\n.IR {prefix}/share/games/ketril ."):
        if needed not in page:
            raise Failure(f"the manual page lacks {needed!r}")
    if "@KETRIL_" in page:
        raise Failure("the manual page holds a path that was not filled in")

    man = shutil.which("man")
    if man:
        out = subprocess.run([man, "--warnings", "-l", os.path.join(root, "share/man/man6/ketril.6")],
                             capture_output=True, text=True, timeout=60,
                             env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
        if out.returncode != 0 or out.stderr.strip():
            raise Failure(f"man ketril.6: status {out.returncode}, {out.stderr.strip()}")
        text = re.sub(r"\x1b\[[0-9;]*m|.\x08", "", out.stdout)  # bold and underline
        for heading in ("OPTIONS", "COMMANDS", "THE BOOK BUILDER", "FILES", "ketril.obk", "gameend.txt"):
            if heading not in text:
                raise Failure(f"the manual page lacks {heading}")


def plays_book_move(root):
    """The installed program, started in the installed book's folder, plays from the book."""
    data = os.path.join(root, "share/games/ketril")
    out = subprocess.run([os.path.join(root, "bin/ketril")], input="xboard\nnew\ngo\n", cwd=data,
                         capture_output=True, text=True, timeout=30)
    lines = out.stdout.splitlines()
    if "0 0 0 0 (Book move)" not in lines or not any(line.startswith("move ") for line in lines):
        raise Failure(f"no book move from {data}: {out.stdout[-300:]!r} {out.stderr!r}")
    if "Couldn't open book file" in out.stderr:
        raise Failure(f"the installed program did not find its book: {out.stderr!r}")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--source", required=True, help="the source tree (top-level Makefile)")
    p.add_argument("--build", required=True, help="the CMake build folder")
    p.add_argument("--out", required=True, help="scratch folder, emptied first")
    args = p.parse_args()
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    try:
        # The default prefix, then another one, both under DESTDIR.
        for prefix, name in (("/usr/local", "dest"), ("/opt/ketril", "dest-opt")):
            destdir = os.path.join(out, name)
            make_install(args.source, args.build, os.path.join(out, name + ".log"), prefix, destdir)
            check_tree(destdir + prefix, prefix)
            print(f"make install PREFIX={prefix} DESTDIR={destdir}: the four pieces are there")

        # A real prefix, so that the paths written into the entry exist.
        prefix = os.path.join(out, "prefix")
        make_install(args.source, args.build, os.path.join(out, "prefix.log"), prefix, "")
        check_tree(prefix, prefix)
        plays_book_move(prefix)
        print(f"make install PREFIX={prefix}: the installed program plays its book")

        match = subprocess.run([sys.executable, os.path.join(HERE, "xboard_match.py"),
                                "--ketril", os.path.join(prefix, "bin/ketril"),
                                "--engine-line", os.path.join(prefix, "share/games/plugins/xboard/ketril.eng"),
                                "--expect-book", "--games", "1", "--tc", "0:10", "--inc", "0.25",
                                "--adjudicate-moves", "20", "--timeout", "100",
                                "--out", os.path.join(out, "xboard")],
                               capture_output=True, text=True, timeout=150)
        print(match.stdout, end="")
        if match.returncode == 77:
            print("note: XBoard not installed, the engine-list entry was not tried inside XBoard")
        elif match.returncode != 0:
            raise Failure("the game started from the engine-list entry failed")
        else:
            print("XBoard started KetrilNR from the engine-list entry; it played from its book")
    except (Failure, subprocess.TimeoutExpired) as failure:
        print("FAIL:", failure)
        return 1
    print("PASS: make install with DESTDIR and PREFIX, the program, manual page, book and engine-list entry")
    return 0


if __name__ == "__main__":
    sys.exit(main())
