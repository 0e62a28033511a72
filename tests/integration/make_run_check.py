#!/usr/bin/env python3
"""`make run` as a newcomer types it: the engine finds the shipped book.

1. `make run` in the source tree (BUILD_DIR the build folder) with a move
   typed at the console: the engine answers with a book move, and nothing
   says the book is missing.
2. The book rule itself, in a scratch build folder holding a copy of the
   program: the book is built when it is missing, left alone when it is up
   to date, and built again when the program is newer.

Exit status: 0 passed, 1 failed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time


class Failure(Exception):
    pass


def make(source, build, goals, stdin_text=None):
    args = ["make", "--no-print-directory", "-C", source, f"BUILD_DIR={os.path.abspath(build)}"] + goals
    return subprocess.run(args, input=stdin_text, capture_output=True, text=True, timeout=280)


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
        run = make(args.source, args.build, ["run"], "e4\nquit\n")
        if run.returncode != 0:
            raise Failure(f"make run: status {run.returncode}: {run.stderr[-500:]!r}")
        if "0 0 0 0 (Book move)" not in run.stdout.splitlines():
            raise Failure(f"make run: no book move after e4: {run.stdout[-500:]!r}")
        if "Couldn't open book file" in run.stderr:
            raise Failure(f"make run: the engine did not find its book: {run.stderr!r}")
        if not os.path.isfile(os.path.join(args.build, "ketril.obk")):
            raise Failure("make run: no ketril.obk in the build folder")
        print("make run: the engine started in the build folder plays from the book")

        # the rule alone, in a scratch folder with a copy of the program
        scratch = os.path.join(out, "build")
        os.makedirs(scratch)
        program = os.path.join(scratch, "ketril")
        shutil.copy2(os.path.join(args.build, "ketril"), program)
        book = os.path.join(scratch, "ketril.obk")
        goal = [book]
        first = make(args.source, scratch, goal)
        if first.returncode != 0 or not os.path.isfile(book) or "-mbook" not in first.stdout:
            raise Failure(f"a missing book was not built: {first.stdout[-300:]!r} {first.stderr!r}")
        built = os.stat(book).st_mtime_ns
        again = make(args.source, scratch, goal)
        if again.returncode != 0 or "-mbook" in again.stdout or os.stat(book).st_mtime_ns != built:
            raise Failure(f"an up-to-date book was built again: {again.stdout[-300:]!r}")
        later = time.time() + 2
        os.utime(program, (later, later))
        newer = make(args.source, scratch, goal)
        if newer.returncode != 0 or "-mbook" not in newer.stdout:
            raise Failure(f"the book was not built again for a newer program: {newer.stdout[-300:]!r}")
        print("the book rule: built when missing, kept when up to date, rebuilt for a newer program")
    except (Failure, subprocess.TimeoutExpired) as failure:
        print("FAIL:", failure)
        return 1
    print("PASS: make run finds the shipped book")
    return 0


if __name__ == "__main__":
    sys.exit(main())
