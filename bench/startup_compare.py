#!/usr/bin/env python3
"""The game beside a bare window: start-up, peak memory and CPU per frame.

Run it under ONE virtual display, so all programs meet the same X server:

    xvfb-run -a -s "-screen 0 1280x720x24" python3 bench/startup_compare.py \
        --game build/release/app/skyreach --bare build/release/bench/bare_window

Three programs are started alternately (the order turns every round): the game, the bare
window and the bare window with --shaded (one shader program covering the window, the floor
of any program that draws 3D). Each figure's ratio is to the shaded window, the yardstick;
the plain bare window stays in the table for reference. --before adds a second build of the
game to the same rounds, so a change is measured before and after under the same load. The
medians are printed as a table:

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
    ap.add_argument("--before", help="another build of the game, measured in the same rounds")
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--cpu-runs", type=int, default=5)
    ap.add_argument("--realtime", action="store_true",
                    help="pass --realtime to the scripted flight runs")
    ap.add_argument("--game-arg", action="append", default=[],
                    help="one more argument for every game run (repeatable)")
    args = ap.parse_args()

    data = tempfile.mkdtemp(prefix="skyreach-compare-")

    def game_cmd(binary):
        return [binary, "--settings", ":memory:", "--data", data, "--seed", "7"] + args.game_arg

    programs = [("game", game_cmd(args.game))]
    if args.before:
        programs.append(("before", game_cmd(args.before)))
    programs += [("bare", [args.bare]), ("shaded", [args.bare, "--shaded"])]
    games = [name for name, _ in programs if name in ("game", "before")]

    first = {name: [] for name, _ in programs}
    peak = {name: [] for name, _ in programs}
    breakdown = {}
    for i in range(args.runs):
        turn = i % len(programs)
        for name, cmd in programs[turn:] + programs[:turn]:
            ms, mib, _, parts = run(cmd + ["--frames", "30"], True)
            first[name].append(ms)
            peak[name].append(mib)
            if name == "game":
                for k, v in parts.items():
                    breakdown.setdefault(k, []).append(v)

    def cpu_per_frame(runs, frames):
        """runs: (name, short command, long command, may fail); each's CPU per frame in ms.
        The programs take turns run by run, so a change in the machine's load meets all."""
        short = {name: [] for name, _, _, _ in runs}
        long = {name: [] for name, _, _, _ in runs}
        for _ in range(args.cpu_runs):
            for name, cmd_short, cmd_long, may_fail in runs:
                short[name].append(run(cmd_short, False, may_fail)[2])
                long[name].append(run(cmd_long, False, may_fail)[2])
        return {name: (median(long[name]) - median(short[name])) / frames * 1000.0
                for name in short}

    menu = cpu_per_frame([(name, cmd + ["--frames", "60"], cmd + ["--frames", "660"], False)
                          for name, cmd in programs], 600)

    short_script = os.path.join(data, "flight-short.txt")
    long_script = os.path.join(data, "flight-long.txt")
    with open(short_script, "w") as f:
        f.write(FLIGHT_START)
    with open(long_script, "w") as f:
        f.write(FLIGHT_START + "frames 300\n")
    flight_args = ["--autoplay"] + (["--realtime"] if args.realtime else [])
    # A scene other than the Game scene (--game-arg --assets ...) has no run to fly: nan.
    flight = cpu_per_frame(
        [(name, cmd + flight_args + ["--script", short_script],
          cmd + flight_args + ["--script", long_script], True)
         for name, cmd in programs if name in games], 300)

    names = [name for name, _ in programs]
    print(f"runs: {args.runs} start-ups each, {args.cpu_runs} CPU runs each\n")
    print("| measure | " + " | ".join(names) + " | " +
          " | ".join(f"{g} / shaded" for g in games) + " |")
    print("|---" * (1 + len(names) + len(games)) + "|")

    def row(label, values, unit, ratio=True):
        cells = [f"{values[n]:.1f} {unit}" if n in values else "-" for n in names]
        rel = [f"{values[g] / values['shaded']:.2f}x" if ratio
               else f"{values[g] - values['shaded']:+.1f} MiB" for g in games]
        print(f"| {label} | " + " | ".join(cells + rel) + " |")

    row("start to the first presented menu frame",
        {n: median(first[n]) for n in names}, "ms")
    row("peak memory at that frame", {n: median(peak[n]) for n in names}, "MiB", False)
    row("CPU per frame, main menu at the 60 fps cap", menu, "ms")
    # Against the shaded window's menu frame: the bare windows have no flight.
    row("CPU per frame, flight", dict(flight, shaded=menu["shaded"]), "ms")
    if breakdown:
        print("\nstart-up breakdown of the game (medians):")
        for k, v in breakdown.items():
            print(f"  {k}: {median(v):.1f} ms")
    for n in names:
        print(f"first-frame times, {n}:", " ".join(f"{v:.0f}" for v in first[n]))


if __name__ == "__main__":
    main()
