#!/usr/bin/env python3
"""The game beside a bare window and any other program: start-up, peak memory, CPU per frame.

Run it under ONE virtual display, so all programs meet the same X server:

    xvfb-run -a -s "-screen 0 1280x720x24" python3 bench/startup_compare.py \
        --game build/release/app/skyreach --bare build/release/bench/bare_window

Every program is measured the same way, by the hook bench/FirstFrameHook.c (built beside
bare_window as libfirst_frame_hook.so), preloaded into it: the hook notes the steady-clock
moment of the first frame the program hands the X server whose pixels are not all black, the
process's VmHWM at that moment, and counts the frames it presents. So a program with a GL
loader of its own, or a loading screen, is timed to its first picture like the game.

The game, the bare window and the bare window with --shaded (one shader program covering the
window, the floor of any program that draws 3D, the yardstick) are always measured; --before
adds a second build of the game, --peer NAME=COMMAND any program (repeatable). All take turns
in every round (the order turns round by round), and each figure's ratio is to the shaded
window in the same run:

- start to the first non-black frame: from the launch, timed here on the steady clock, to the
  hook's moment; the game's own line "start-up: first frame presented at T ms of the steady
  clock" gives a second figure for the game and the bare windows (the frame it presented,
  black or not), and the game's start-up breakdown (its "name N ms" pairs) is printed too;
- peak memory: VmHWM at the hook's moment;
- CPU per frame at the menu: user + system CPU of the process tree (all threads: llvmpipe draws
  on threads of its own) of a long run minus that of a short one, divided by the frames the hook
  counted in between. Both are stretches of one run, read from /proc: from --warm-up seconds
  after the first frame to --short seconds later, and on to --long seconds, so that neither the
  start nor the end of a program weighs in and a peer that has no frame count of its own needs
  none. The frame rate is printed beside it: a program that runs uncapped spends its CPU on
  more frames;
- CPU per frame in play: the same, once the game's autopilot flies a Survival run chosen from
  the menu (with --realtime, so the cap holds) or once a peer has been taken into play by the
  keys of --peer-play NAME=KEYS (xdotool key names, "sleep:S" to wait, "move:X,Y" and
  "click:X,Y" for the pointer).
  A program with no way into play given has "-" there.
- the same CPU per frame split by thread: the process's first thread (the game's update, its
  draw calls and llvmpipe's vertex work run there), llvmpipe's rasteriser threads, SDL's sound
  thread and the rest, so that a change is weighed where it can pay.

--shots DIR saves a picture of the screen at the end of each program's CPU stretches, to check
that the menu and the play were the ones meant. Peers keep their settings between runs in
their own home folder (--peer-home), so their first-run questions can be answered once.
"""

import argparse
import os
import re
import shlex
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

LINE = re.compile(r"start-up: first frame presented at ([0-9.]+) ms of the steady clock(.*)")
PART = re.compile(r"([a-zA-Z][a-zA-Z ,]*?) ([0-9.]+) ms")

# The hook's FrameRecord (bench/FirstFrameHook.c).
RECORD = struct.Struct("<8sIIdqqIIII")
MAGIC = b"SRFRAME1"

# A Survival run chosen as a player would (Play, then the mode), flown by the autopilot
# (--autoplay) so it flies on past the obstacles; 8 s take it through the countdown.
FLIGHT_START = """frames 3
call GamePlay MYSpawnManager PlayClick
seconds 0.5
call GamePlay MYSpawnManager SurvivalMode
seconds 8
"""
FLIGHT_LEAD_S = 8.5
FIRST_FRAME_TIMEOUT_S = 60.0
TICK = os.sysconf("SC_CLK_TCK")


def read_record(path):
    """The hook's record: None while no non-black frame was presented, else a dict."""
    try:
        with open(path, "rb") as f:
            data = f.read(RECORD.size)
    except OSError:
        return None
    if len(data) < RECORD.size:
        return None
    magic, pid, _, first_ms, hwm_kib, frames, first_frame, w, h, calls = RECORD.unpack(data)
    return {"written": magic == MAGIC, "pid": pid, "first_ms": first_ms,
            "hwm_mib": hwm_kib / 1024.0 if hwm_kib >= 0 else float("nan"),
            "frames": frames, "first_frame": first_frame, "size": (w, h), "calls": calls}


def stat_cpu_s(path):
    """(command name, user + system CPU seconds) from a /proc stat file, or None."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    name = text[text.find("(") + 1:text.rfind(")")]
    fields = text.rsplit(")", 1)[1].split()
    return name, (int(fields[11]) + int(fields[12])) / TICK, int(fields[1])


# Which of a program's threads a CPU second went to: the thread that draws (the process's
# first), llvmpipe's rasteriser threads, SDL's sound thread, or any other.
THREAD_KINDS = ("main", "raster", "sound", "other")


def thread_kind(pid, tid, name):
    if tid == pid:
        return "main"
    if name.startswith("llvmpipe-"):
        return "raster"
    if name.startswith("SDLAudio"):
        return "sound"
    return "other"


def tree_cpu_s(root):
    """User + system CPU seconds of a process and all its living descendants: the total, and
    per thread kind of the root process (its living threads; what ended threads spent counts
    as "other")."""
    parents = {}
    times = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        stat = stat_cpu_s(f"/proc/{entry}/stat")
        if stat is None:
            continue
        parents[int(entry)] = stat[2]
        times[int(entry)] = stat[1]
    total = 0.0
    for pid in times:
        p = pid
        while p in parents and p != root and p > 1:
            p = parents[p]
        if p == root:
            total += times[pid]
    kinds = dict.fromkeys(THREAD_KINDS, 0.0)
    try:
        tids = os.listdir(f"/proc/{root}/task")
    except OSError:
        tids = []
    for tid in tids:
        stat = stat_cpu_s(f"/proc/{root}/task/{tid}/stat")
        if stat is not None:
            kinds[thread_kind(root, int(tid), stat[0])] += stat[1]
    # The process total and its threads are read a moment apart: no tick below nothing.
    kinds["other"] = max(total - kinds["main"] - kinds["raster"] - kinds["sound"], 0.0)
    return total, kinds


class Program:
    """One launch of a program with the hook preloaded."""

    def __init__(self, argv, hook, env, work):
        fd, self.record = tempfile.mkstemp(prefix="frame-", dir=work)
        os.close(fd)
        self.log = open(os.path.join(work, "stderr.txt"), "w+")
        environ = dict(env, LD_PRELOAD=hook, SKYREACH_FRAME_RECORD=self.record)
        self.started_ms = time.monotonic() * 1000.0
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self.log, env=environ, start_new_session=True)

    def wait_first_frame(self):
        """The hook's record once the first non-black frame is in, or None if none came."""
        deadline = time.monotonic() + FIRST_FRAME_TIMEOUT_S
        while time.monotonic() < deadline:
            rec = read_record(self.record)
            if rec and rec["written"]:
                return rec
            if self.proc.poll() is not None:
                return None
            time.sleep(0.002)
        return None

    def sample(self):
        """(CPU seconds of the tree, per thread kind, frames presented) now."""
        rec = read_record(self.record)
        total, kinds = tree_cpu_s(self.proc.pid)
        return total, kinds, rec["frames"] if rec else 0

    def stop(self, wait_own_end=False):
        """Ends the program (its own end first when asked); the text it wrote to stderr."""
        if wait_own_end:
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(timeout=3)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait()
        self.log.seek(0)
        text = self.log.read()
        self.log.close()
        os.unlink(self.record)
        return text


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def press(keys):
    """Sends xdotool key names to the window under the pointer (there is no window manager);
    "sleep:S" waits S seconds, "move:X,Y" moves the pointer, "click:X,Y" clicks there."""
    for key in keys.split():
        kind, _, value = key.partition(":")
        if kind == "sleep" and value:
            time.sleep(float(value))
            continue
        if kind in ("move", "click") and value:
            x, _, y = value.partition(",")
            subprocess.run(["xdotool", "mousemove", x, y], check=False)
            if kind == "click":
                subprocess.run(["xdotool", "click", "1"], check=False)
        else:
            subprocess.run(["xdotool", "key", key], check=False)
        time.sleep(0.15)


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def parse_named(values, what):
    named = {}
    for value in values:
        name, sep, rest = value.partition("=")
        if not sep or not name or not rest:
            sys.exit(f"{what} wants NAME=VALUE, not {value!r}")
        named[name] = rest
    return named


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--hook", help="the preloaded hook (default: libfirst_frame_hook.so "
                    "beside --bare)")
    ap.add_argument("--before", help="another build of the game, measured in the same rounds")
    ap.add_argument("--peer", action="append", default=[], metavar="NAME=COMMAND",
                    help="another program measured in the same rounds (repeatable)")
    ap.add_argument("--peer-play", action="append", default=[], metavar="NAME=KEYS",
                    help="keys that take a peer from its menu into play (repeatable)")
    ap.add_argument("--peer-home", help="HOME of the peers (default: a fresh folder)")
    ap.add_argument("--runs", type=int, default=11, help="start-ups of each program")
    ap.add_argument("--cpu-runs", type=int, default=3, help="CPU runs of each program")
    ap.add_argument("--warm-up", type=float, default=3.0,
                    help="seconds after the first frame (or into play) before CPU is counted")
    ap.add_argument("--short", type=float, default=1.0, help="seconds of the short stretch")
    ap.add_argument("--long", type=float, default=11.0, help="seconds of the long stretch")
    ap.add_argument("--realtime", action="store_true",
                    help="pass --realtime to the scripted flight runs")
    ap.add_argument("--game-arg", action="append", default=[],
                    help="one more argument for every game run (repeatable)")
    ap.add_argument("--shots", help="folder for a screenshot at the end of each CPU stretch")
    args = ap.parse_args()
    if not 0 < args.short < args.long:
        sys.exit("--short must be above 0 and below --long")

    hook = os.path.abspath(args.hook or os.path.join(os.path.dirname(args.bare),
                                                     "libfirst_frame_hook.so"))
    if not os.path.isfile(hook):
        sys.exit(f"no hook at {hook}: build the first_frame_hook target")
    peers = parse_named(args.peer, "--peer")
    plays = parse_named(args.peer_play, "--peer-play")
    for name in plays:
        if name not in peers:
            sys.exit(f"--peer-play names {name}, which is no --peer")
    work = tempfile.mkdtemp(prefix="skyreach-compare-")
    data = os.path.join(work, "data")
    os.mkdir(data)
    peer_env = dict(os.environ, HOME=args.peer_home or os.path.join(work, "home"))
    os.makedirs(peer_env["HOME"], exist_ok=True)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    def game_cmd(binary):
        return [binary, "--settings", ":memory:", "--data", data, "--seed", "7"] + args.game_arg

    # name -> (command, environment, kind): kind "game", "bare" or "peer"
    programs = {"game": (game_cmd(args.game), os.environ, "game")}
    if args.before:
        programs["before"] = (game_cmd(args.before), os.environ, "game")
    programs["bare"] = ([args.bare], os.environ, "bare")
    programs["shaded"] = ([args.bare, "--shaded"], os.environ, "bare")
    for name, command in peers.items():
        if name in programs:
            sys.exit(f"--peer {name} takes a name already used")
        programs[name] = (shlex.split(command), peer_env, "peer")
    names = list(programs)

    def rounds(count, measure):
        """Runs measure(name) count times for every program, the order turning each round."""
        for i in range(count):
            turn = i % len(names)
            for name in names[turn:] + names[:turn]:
                measure(name)

    first = {n: [] for n in names}
    peak = {n: [] for n in names}
    own_line = {n: [] for n in names}
    size = {}
    breakdown = {}

    def start_up(name):
        cmd, env, kind = programs[name]
        prog = Program(cmd + (["--frames", "30"] if kind != "peer" else []), hook, env, work)
        rec = prog.wait_first_frame()
        text = prog.stop(wait_own_end=kind != "peer")
        if rec is None:
            print(f"{name}: no non-black frame", file=sys.stderr)
            return
        first[name].append(rec["first_ms"] - prog.started_ms)
        peak[name].append(rec["hwm_mib"])
        size[name] = rec["size"]
        m = LINE.search(text)
        if m:
            own_line[name].append(float(m.group(1)) - prog.started_ms)
            if name == "game":
                for k, v in PART.findall(m.group(2)):
                    breakdown.setdefault(k.strip(" ,"), []).append(float(v))

    rounds(args.runs, start_up)

    flight_script = os.path.join(work, "flight.txt")
    with open(flight_script, "w") as f:
        f.write(FLIGHT_START + f"seconds {args.warm_up + args.long + 30}\n")

    def cpu_stretch(prog, label):
        """CPU per frame in ms, frames per second, and CPU per frame in ms per thread kind,
        over long minus short stretches."""
        time.sleep(args.warm_up)
        cpu0, kinds0, frames0 = prog.sample()
        time.sleep(args.short)
        cpu1, kinds1, frames1 = prog.sample()
        time.sleep(args.long - args.short)
        cpu2, kinds2, frames2 = prog.sample()
        if args.shots:
            screenshot(os.path.join(args.shots, f"{label}.png"))
        # The long stretch minus the short one.
        cpu = (cpu2 - cpu0) - (cpu1 - cpu0)
        frames = (frames2 - frames0) - (frames1 - frames0)
        if frames <= 0 or prog.proc.poll() is not None:
            return float("nan"), float("nan"), dict.fromkeys(THREAD_KINDS, float("nan"))
        per_kind = {k: ((kinds2[k] - kinds0[k]) - (kinds1[k] - kinds0[k])) / frames * 1000.0
                    for k in THREAD_KINDS}
        return cpu / frames * 1000.0, frames / (args.long - args.short), per_kind

    menu = {n: [] for n in names}
    play = {n: [] for n in names}
    no_play = [n for n in names if programs[n][2] == "bare" or
               (programs[n][2] == "peer" and n not in plays)]

    def cpu_runs(name):
        cmd, env, kind = programs[name]
        lasting = ["--frames", "100000000"] if kind != "peer" else []
        prog = Program(cmd + lasting, hook, env, work)
        if prog.wait_first_frame():
            menu[name].append(cpu_stretch(prog, f"{name}-menu"))
        prog.stop()
        if name in no_play:
            return
        if kind == "game":
            prog = Program(cmd + ["--autoplay", "--script", flight_script] +
                           (["--realtime"] if args.realtime else []), hook, env, work)
            if prog.wait_first_frame():
                time.sleep(FLIGHT_LEAD_S)
                play[name].append(cpu_stretch(prog, f"{name}-play"))
        else:
            prog = Program(cmd, hook, env, work)
            if prog.wait_first_frame():
                time.sleep(args.warm_up)
                press(plays[name])
                play[name].append(cpu_stretch(prog, f"{name}-play"))
        prog.stop()

    rounds(args.cpu_runs, cpu_runs)

    def cpu_cell(pairs):
        ms = median([p[0] for p in pairs])
        fps = median([p[1] for p in pairs])
        return f"{ms:.1f} ms ({fps:.0f} fps)" if ms == ms else "-"

    shaded_first = median(first["shaded"])
    shaded_peak = median(peak["shaded"])
    shaded_menu = median([p[0] for p in menu["shaded"]])
    lp = os.environ.get("LP_NUM_THREADS", "unset (llvmpipe picks its own count)")
    print(f"runs: {args.runs} start-ups each, {args.cpu_runs} CPU runs each; CPU over "
          f"{args.long - args.short:.0f} s after {args.warm_up:.0f} s of warm-up; "
          f"LP_NUM_THREADS {lp}\n")
    print("| program | first non-black frame | / shaded | its own line | peak RSS then | "
          "/ shaded | menu CPU/frame (fps) | / shaded | play CPU/frame (fps) | / shaded | "
          "frame size |")
    print("|---" * 11 + "|")
    for n in names:
        f_ms = median(first[n])
        own = median(own_line[n])
        mib = median(peak[n])
        m_ms = median([p[0] for p in menu[n]])
        p_ms = median([p[0] for p in play[n]])
        w, h = size.get(n, (0, 0))
        cells = [n, f"{f_ms:.1f} ms", f"{f_ms / shaded_first:.2f}x",
                 f"{own:.1f} ms" if own == own else "-", f"{mib:.1f} MiB",
                 f"{mib - shaded_peak:+.1f} MiB", cpu_cell(menu[n]),
                 f"{m_ms / shaded_menu:.2f}x" if m_ms == m_ms else "-",
                 cpu_cell(play[n]) if n not in no_play else "-",
                 f"{p_ms / shaded_menu:.2f}x" if p_ms == p_ms and n not in no_play else "-",
                 f"{w}x{h}"]
        print("| " + " | ".join(cells) + " |")
    print("\n(play: against the shaded window's menu frame, the bare windows having no play; "
          "frame size: the first non-black upload, which Mesa pads to a multiple of 64)")
    if no_play:
        print("no play measured for: " + ", ".join(no_play))
    print("\nCPU per frame by thread, medians (main: the process's first thread, where the "
          "game and a GL driver's vertex work run; raster: llvmpipe's rasteriser threads; "
          "sound: SDL's sound thread; other: every other thread and child process):")
    print("| program | stretch | " + " | ".join(THREAD_KINDS) + " |")
    print("|---" * (2 + len(THREAD_KINDS)) + "|")
    for n in names:
        for stretch, runs in (("menu", menu[n]), ("play", play[n])):
            if not runs:
                continue
            # A stretch's ticks are read a moment apart per thread: a kind that spent
            # nothing may come out a hair below zero.
            cells = [f"{max(0.0, median([r[2][k] for r in runs])):.2f} ms"
                     for k in THREAD_KINDS]
            print(f"| {n} | {stretch} | " + " | ".join(cells) + " |")
    if breakdown:
        print("\nstart-up breakdown of the game (medians):")
        for k, v in breakdown.items():
            print(f"  {k}: {median(v):.1f} ms")
    for n in names:
        print(f"first non-black frame, {n}:", " ".join(f"{v:.0f}" for v in first[n]))


if __name__ == "__main__":
    main()
