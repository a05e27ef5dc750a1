#!/usr/bin/env python3
"""Writes app/startup-order.txt: the game's functions that run before its first menu frame.

The optimised desktop build links these first, side by side (lld's --symbol-ordering-file),
so start-up touches one stretch of the program's code instead of pages all over it: the
kernel maps a file's pages around each one touched, and with start-up's functions spread
through the program nearly all of its code was resident at the first frame. Run it again
when start-up changes much; a function missing from the list is only linked where it would
have been without one, and a name in it that is gone is passed over.

    xvfb-run -a -s "-screen 0 1280x720x24" python3 tools/startup_order.py \\
        --game build/release/app/skyreach

It runs the game under valgrind's callgrind (about a minute), has it write its counts when
the game prints "start-up: first frame presented at", and keeps the functions of the
program itself that ran by then, by their linker names, sorted so that the file changes
only where start-up did.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

LINE = "start-up: first frame presented at"
NAMED = re.compile(r"^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$")
HEADER = """\
# The game's functions that run before its first menu frame, by their linker names: the
# optimised desktop build places them first, side by side. Written by tools/startup_order.py
# from a run of an optimised build; run it again when start-up changes much.
"""


def functions_run(counts, program):
    """The functions of `program` named in a callgrind file (a function it names ran)."""
    objects, names, found = {}, {}, set()
    current = called = None
    with open(counts) as f:
        for line in f:
            m = NAMED.match(line.rstrip("\n"))
            if not m:
                continue
            kind, key, name = m.groups()
            table = objects if kind in ("ob", "cob") else names
            if name:
                table[key] = name
            if kind == "ob":
                current = called = objects[key]
            elif kind == "cob":
                called = objects[key]
            else:
                owner = current if kind == "fn" else called
                if owner is not None and os.path.realpath(owner) == program:
                    found.add(names[key])
                called = current
    return found


def program_functions(program):
    out = subprocess.run(["nm", program], capture_output=True, text=True, check=True).stdout
    return {p[2] for p in (l.split() for l in out.splitlines()) if len(p) == 3 and p[1] in "tTwW"}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", required=True, help="an optimised build of the game")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "app",
                                                  "startup-order.txt"))
    args = ap.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is needed (tools/install-deps.sh installs it)")
    program = os.path.realpath(args.game)
    work = tempfile.mkdtemp(prefix="skyreach-order-")
    counts = os.path.join(work, "counts")
    game = subprocess.Popen(
        ["valgrind", "--tool=callgrind", "--demangle=no", "--smc-check=all",
         f"--callgrind-out-file={counts}", program, "--settings", ":memory:",
         "--data", work, "--seed", "7", "--frames", "100000"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    dumped = False
    for line in game.stderr:
        if LINE in line:
            subprocess.run(["callgrind_control", "--dump", str(game.pid)], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            dumped = True
            break
    # The counts are written when the game next runs a few blocks of code; then it may go.
    deadline = time.monotonic() + 60
    while dumped and not glob.glob(counts + ".*") and time.monotonic() < deadline:
        time.sleep(0.2)
    game.kill()
    game.wait()
    parts = glob.glob(counts + ".*")
    if not parts:
        sys.exit(f"{program} printed no start-up line, or callgrind wrote no counts")
    ran = sorted(functions_run(parts[0], program) & program_functions(program))
    with open(args.out, "w") as f:
        f.write(HEADER)
        f.writelines(name + "\n" for name in ran)
    shutil.rmtree(work, ignore_errors=True)
    print(f"{len(ran)} functions written to {args.out}")


if __name__ == "__main__":
    main()
