#!/usr/bin/env python3
"""The game beside a bare window: start-up, peak memory and CPU per frame.

Run it under ONE virtual display, so both programs meet the same X server:

    xvfb-run -a -s "-screen 0 1280x720x24" python3 bench/startup_compare.py \
        --game build/release/app/skyreach --bare build/release/bench/bare_window

The two programs are started alternately (the order flips every round) and the medians are
printed as a table:

- start to the first presented frame: the launch is timed here on the steady clock, the
  moment of the first presented frame is the one each program prints in its line
  "start-up: first frame presented at T ms of the steady clock";
- peak memory: the process's VmHWM, read the moment that line arrives;
- CPU per frame at the menu: (CPU of a 660-frame run - CPU of a 60-frame run) / 600, all
  threads (llvmpipe draws on threads of its own), at the 60 fps cap;
- CPU per frame in flight: the same difference between two scripted runs of the Game scene
  that start a Survival run and let the autopilot fly it (with --realtime, when the game has
  it, so the cap holds).

The game's own start-up breakdown (the "name N ms" pairs of its start-up line) is printed
as medians too.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

LINE = re.compile(r"start-up: first frame presented at ([0-9.]+) ms of the steady clock(.*)")
PART = re.compile(r"([a-zA-Z][a-zA-Z ,]*?) ([0-9.]+) ms")

# A Survival run chosen as a player would (Play, then the mode), flown by the autopilot
# (--autoplay) so it flies on past the obstacles; 8 s take it through the countdown.
FLIGHT_START = """frames 3
call GamePlay MYSpawnManager PlayClick
seconds 0.5
call GamePlay MYSpawnManager SurvivalMode
seconds 8
"""


def vm_hwm_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return float("nan")


def run(argv, want_line, may_fail=False):
    """Runs a program to its end: (ms to first frame, peak MiB then, CPU s, breakdown)."""
    start = time.monotonic() * 1000.0
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    first_ms = float("nan")
    peak = float("nan")
    parts = {}
    for line in proc.stderr:
        m = LINE.search(line)
        if m and want_line and first_ms != first_ms:
            peak = vm_hwm_mib(proc.pid)
            first_ms = float(m.group(1)) - start
            for name, value in PART.findall(m.group(2)):
                parts[name.strip(" ,")] = float(value)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        if may_fail:
            return first_ms, peak, float("nan"), parts
        sys.exit(f"{argv[0]} ended with status {proc.returncode}")
    return first_ms, peak, usage.ru_utime + usage.ru_stime, parts


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--cpu-runs", type=int, default=5)
    ap.add_argument("--realtime", action="store_true",
                    help="pass --realtime to the scripted flight runs")
    ap.add_argument("--game-arg", action="append", default=[],
                    help="one more argument for every game run (repeatable)")
    args = ap.parse_args()

    data = tempfile.mkdtemp(prefix="skyreach-compare-")
    game = [args.game, "--settings", ":memory:", "--data", data, "--seed", "7"] + args.game_arg
    bare = [args.bare]

    first = {"game": [], "bare": []}
    peak = {"game": [], "bare": []}
    breakdown = {}
    for i in range(args.runs):
        order = [("game", game), ("bare", bare)]
        if i % 2:
            order.reverse()
        for name, cmd in order:
            ms, mib, _, parts = run(cmd + ["--frames", "30"], True)
            first[name].append(ms)
            peak[name].append(mib)
            if name == "game":
                for k, v in parts.items():
                    breakdown.setdefault(k, []).append(v)

    def cpu_per_frame(cmd_short, cmd_long, frames, may_fail=False):
        short, long = [], []
        for _ in range(args.cpu_runs):
            short.append(run(cmd_short, False, may_fail)[2])
            long.append(run(cmd_long, False, may_fail)[2])
        return (median(long) - median(short)) / frames * 1000.0

    menu_game = cpu_per_frame(game + ["--frames", "60"], game + ["--frames", "660"], 600)
    menu_bare = cpu_per_frame(bare + ["--frames", "60"], bare + ["--frames", "660"], 600)

    short_script = os.path.join(data, "flight-short.txt")
    long_script = os.path.join(data, "flight-long.txt")
    with open(short_script, "w") as f:
        f.write(FLIGHT_START)
    with open(long_script, "w") as f:
        f.write(FLIGHT_START + "frames 300\n")
    flight = game + ["--autoplay"] + (["--realtime"] if args.realtime else [])
    # A scene other than the Game scene (--game-arg --assets ...) has no run to fly: nan.
    flight_game = cpu_per_frame(flight + ["--script", short_script],
                                flight + ["--script", long_script], 300, True)

    def row(label, g, b, unit, ratio=True):
        rel = f"{g / b:.2f}x" if ratio else f"+{g - b:.0f} MiB"
        print(f"| {label} | {g:.1f} {unit} | {b:.1f} {unit} | {rel} |")

    print(f"runs: {args.runs} start-ups each, {args.cpu_runs} CPU runs each\n")
    print("| measure | game | bare window | ratio |")
    print("|---|---|---|---|")
    row("start to the first presented menu frame", median(first["game"]),
        median(first["bare"]), "ms")
    row("peak memory at that frame", median(peak["game"]), median(peak["bare"]), "MiB", False)
    row("CPU per frame, main menu at the 60 fps cap", menu_game, menu_bare, "ms")
    row("CPU per frame, flight", flight_game, menu_bare, "ms")
    if breakdown:
        print("\nstart-up breakdown of the game (medians):")
        for k, v in breakdown.items():
            print(f"  {k}: {median(v):.1f} ms")
    print("\nfirst-frame times, game:", " ".join(f"{v:.0f}" for v in first["game"]))
    print("first-frame times, bare:", " ".join(f"{v:.0f}" for v in first["bare"]))


if __name__ == "__main__":
    main()
