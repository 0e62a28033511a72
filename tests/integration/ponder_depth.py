"""The depth of KetrilNR's think after a pondering hit against the same think
without pondering, at the gauntlet's time control.

For each opening picked from the gauntlet's list the engine (white or black,
as the opening leaves it to move) plays its move, the person waits as long as
a person might, then plays the reply the engine expected, with the same clock
readings in both runs. Runs with and without pondering alternate (A B A B),
so that both meet the same load of a shared machine. Prints, per opening and
in sum, the deepest iteration each think posted and the centiseconds and
nodes of its last line. Not a test: a measurement, run by hand:

    python3 tests/integration/ponder_depth.py --ketril build/ketril \\
        --openings tests/gauntlet/openings.txt [--positions 8] [--wait 2]
"""

import argparse
import os
import select
import subprocess
import tempfile
import time


def read_line(process, timeout):
    """The next line of the engine's output, or None after timeout seconds."""
    end = time.time() + timeout
    data = b""
    while time.time() < end:
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, end - time.time()))
        if not ready:
            break
        byte = os.read(process.stdout.fileno(), 1)
        if not byte:
            break
        if byte == b"\n":
            return data.decode()
        data += byte
    return None


def thinking(line):
    """(depth, score, centiseconds, nodes, moves) of a thinking line, else None."""
    fields = line.split()
    try:
        return int(fields[0]), int(fields[1]), int(fields[2]), int(fields[3]), fields[4:]
    except (ValueError, IndexError):
        return None


def one_run(ketril, directory, moves, ponder, wait):
    """(deepest depth, centiseconds, nodes) of the think after the expected
    reply, or None when the engine's first line expects no reply."""
    engine = subprocess.Popen([ketril], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, cwd=directory)

    def send(text):
        engine.stdin.write(text.encode())
        engine.stdin.flush()

    try:
        send("xboard\nprotover 2\nnew\n%s\npost\nlevel 0 0:10 0.1\nforce\n"
             % ("hard" if ponder else "easy"))
        for move in moves:
            send(move + "\n")
        send("time 1000\notim 1000\ngo\n")
        last = None
        while True:
            line = read_line(engine, 60)
            if line is None:
                return None
            if thinking(line):
                last = thinking(line)
            if line.startswith("move "):
                break
        if last is None or len(last[4]) < 2:
            return None
        time.sleep(wait)
        # what the ponder has written so far is not the think's
        while select.select([engine.stdout], [], [], 0)[0]:
            if read_line(engine, 0.5) is None:
                break
        send("time 990\notim 800\n%s\n" % last[4][1])
        think = []
        while True:
            line = read_line(engine, 60)
            if line is None or line.startswith("move "):
                break
            t = thinking(line)
            if t:
                # a think starts again at depth 3 after the ponder's last lines
                if think and t[0] < think[-1][0]:
                    think = []
                think.append(t)
        if not think:
            return None
        return max(t[0] for t in think), think[-1][2], think[-1][3]
    finally:
        try:
            send("quit\n")
            engine.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            engine.kill()
            engine.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ketril", required=True)
    parser.add_argument("--openings", required=True)
    parser.add_argument("--positions", type=int, default=8)
    parser.add_argument("--wait", type=float, default=2.0,
                        help="seconds the person thinks (the ponder's time)")
    options = parser.parse_args()
    with open(options.openings) as f:
        openings = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    step = max(1, len(openings) // options.positions)
    picked = openings[::step][:options.positions]
    ketril = os.path.abspath(options.ketril)
    sums = {False: [0, 0], True: [0, 0]}
    with tempfile.TemporaryDirectory() as directory:
        for opening in picked:
            moves = [w for w in opening.split() if not w[0].isdigit()]
            results = {False: [], True: []}
            for ponder in (False, True, False, True):
                result = one_run(ketril, directory, moves, ponder, options.wait)
                results[ponder].append(result)
                if result:
                    sums[ponder][0] += result[0]
                    sums[ponder][1] += 1
            print("%-45s plain %s  after a hit %s" % (opening, results[False], results[True]),
                  flush=True)
    for ponder in (False, True):
        depth, runs = sums[ponder]
        print("%-12s %d thinks, depth %.2f a think" % ("after a hit" if ponder else "plain", runs,
                                                       depth / runs if runs else 0.0))


if __name__ == "__main__":
    main()
