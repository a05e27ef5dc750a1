#!/usr/bin/env python3
"""Where the game's resident memory is at its first presented frame, beside the shaded window.

Run it under ONE virtual display, as bench/startup_compare.py:

    xvfb-run -a -s "-screen 0 1280x720x24" python3 bench/memory_at_first_frame.py \
        --game build/release/app/skyreach --bare build/release/bench/bare_window

The game and the bare window with --shaded (the yardstick) are started alternately. The
moment a program prints its line "start-up: first frame presented at ...", it is stopped
(SIGSTOP), its VmHWM and VmRSS are read with the resident size of each of its mappings
(/proc/PID/smaps), and it is let go. The mappings are grouped: the heap, anonymous memory
(large allocations, thread stacks, the driver's buffers), the program itself, each shared
library and each other file by name. The medians over the rounds are printed, largest
difference first, so a change shows where it took memory or gave it back. --before adds a
second build of the game to the same rounds.

Right after that line the game opens the sound device, loading SDL2_mixer and its codecs: a
snapshot that comes too late to miss them (SDL2_mixer is among the mappings) is taken again,
so the figures are those of the first frame. (Reading VmHWM as the line arrives, without
stopping the game, can count them.)
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile

LINE = re.compile(r"start-up: first frame presented at")
MAPPING = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$")


def group_of(path, program):
    if path == "":
        return "[anonymous]"
    if path.startswith("["):
        return path
    if os.path.realpath(path) == os.path.realpath(program):
        return "[program]"
    name = os.path.basename(path)
    return re.sub(r"\.so(\.[0-9.]+)?$", ".so", name)


def snapshot(argv):
    """Runs a program to its end; its memory (KiB) per group at its first frame."""
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    groups = {}
    late = False
    for line in proc.stderr:
        if not groups and LINE.search(line):
            os.kill(proc.pid, signal.SIGSTOP)
            try:
                with open(f"/proc/{proc.pid}/status") as f:
                    for field in f:
                        if field.startswith(("VmHWM:", "VmRSS:")):
                            groups[field.split(":")[0]] = int(field.split()[1])
                current = None
                with open(f"/proc/{proc.pid}/smaps") as f:
                    for field in f:
                        m = MAPPING.match(field)
                        if m:
                            current = group_of(m.group(1).strip(), argv[0])
                            late = late or "libSDL2_mixer" in current
                        elif field.startswith("Rss:") and current is not None:
                            groups[current] = groups.get(current, 0) + int(field.split()[1])
            finally:
                os.kill(proc.pid, signal.SIGCONT)
    if proc.wait() != 0:
        sys.exit(f"{argv[0]} ended with status {proc.returncode}")
    if not groups:
        sys.exit(f"{argv[0]} printed no start-up line")
    return None if late else groups


def first_frame(argv, tries=10):
    for _ in range(tries):
        groups = snapshot(argv)
        if groups is not None:
            return groups
    sys.exit(f"{argv[0]}: every snapshot came after the sound device opened")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--before", help="another build of the game, measured in the same rounds")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--rows", type=int, default=30, help="groups shown, largest first")
    args = ap.parse_args()

    data = tempfile.mkdtemp(prefix="skyreach-memory-")

    def game(binary):
        return [binary, "--settings", ":memory:", "--data", data, "--seed", "7",
                "--frames", "30"]

    programs = [("game", game(args.game))]
    if args.before:
        programs.append(("before", game(args.before)))
    programs.append(("shaded", [args.bare, "--shaded", "--frames", "30"]))
    seen = {name: [] for name, _ in programs}
    for i in range(args.runs):
        turn = i % len(programs)
        for name, cmd in programs[turn:] + programs[:turn]:
            seen[name].append(first_frame(cmd))

    def med(name, key):
        return statistics.median(g.get(key, 0) for g in seen[name]) / 1024.0

    names = [name for name, _ in programs]
    keys = sorted({k for runs in seen.values() for g in runs for k in g})
    head = "".join(f"{n:>10}" for n in names)
    print(f"{'MiB at the first frame':<34}{head}{'game - shaded':>15}")
    for key in ("VmHWM", "VmRSS"):
        row = "".join(f"{med(n, key):10.2f}" for n in names)
        print(f"{key:<34}{row}{med('game', key) - med('shaded', key):+15.2f}")
    rows = [k for k in keys if k not in ("VmHWM", "VmRSS")]
    rows.sort(key=lambda k: -max(abs(med(n, k) - med("shaded", k)) for n in names))
    for key in rows[:args.rows]:
        row = "".join(f"{med(n, key):10.2f}" for n in names)
        print(f"{key[:33]:<34}{row}{med('game', key) - med('shaded', key):+15.2f}")


if __name__ == "__main__":
    main()
