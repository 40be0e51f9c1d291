#!/usr/bin/env python3
"""The show's figures as a terminal user meets them.

  bytes    runs the show in an 80x50 tmux pane in colour and in ascii mode,
           records the exact bytes it writes (tmux pipe-pane -o), replays
           them into libvterm (terminal_replay) and prints the bytes per
           changed cell around a few moments of the show.
  timing   runs the show on a pseudo-terminal RUNS times and prints exec ->
           first frame, Escape -> terminal given back and the peak resident
           memory, as medians with their spread.

Times are taken on the monotonic clock. The figures move on a shared
machine: compare medians taken side by side.

usage: terminal_figures.py [bytes|timing|all] --program PATH --replay PATH
       terminal_figures.py record FILE    (what pipe-pane runs)
"""

import argparse
import fcntl
import os
import pty
import select
import shlex
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

COLUMNS, ROWS = 80, 50
FRAME_END = b"\x1b[?2026l"
GIVE_BACK = b"\x1b[?1049l"
# Seconds into the show (from its first frame) around which bytes are
# counted, one second either side: opening, tunnel, bar, tunnel 2, finale.
MOMENTS = [5, 40, 70, 100, 120]
WINDOW = 1.0


def record(path):
    """Copies standard input to `path` as (time, length, bytes) chunks."""
    with open(path, "wb", buffering=0) as out:
        while True:
            chunk = os.read(0, 65536)
            if not chunk:
                return
            out.write(struct.pack("<dI", time.monotonic(), len(chunk)) + chunk)


def tmux(*words, check=True):
    return subprocess.run(["tmux", *words], check=check, capture_output=True, text=True).stdout


def capture_show(program, mode, seconds, path):
    """The show's bytes for `seconds` after its start, in a fresh tmux pane."""
    session = "figures-%d" % os.getpid()
    go = path + ".go"
    words = [program, "--silent"] + (["ascii"] if mode == "ascii" else [])
    command = "while [ ! -e %s ]; do sleep 0.02; done; exec %s" % (shlex.quote(go), shlex.join(words))
    # The show finds its data files beside it.
    tmux("new-session", "-d", "-s", session, "-x", str(COLUMNS), "-y", str(ROWS), "-c", os.path.dirname(program),
         command)
    try:
        tmux("set-option", "-t", session, "remain-on-exit", "on")
        recorder = "%s %s record %s" % (shlex.quote(sys.executable), shlex.quote(os.path.abspath(__file__)),
                                        shlex.quote(path))
        tmux("pipe-pane", "-o", "-t", session, recorder)
        time.sleep(0.3)
        open(go, "w").close()
        time.sleep(seconds)
        tmux("send-keys", "-t", session, "Escape")
        time.sleep(1.0)
    finally:
        tmux("kill-session", "-t", session, check=False)
        os.remove(go)
    time.sleep(0.2)


def bytes_per_cell(program, replay, moments, profile=False):
    seconds = max(moments) + WINDOW + 1
    with tempfile.TemporaryDirectory() as work:
        for mode in ("colour", "ascii"):
            path = os.path.join(work, mode + ".rec")
            capture_show(program, mode, seconds, path)
            lines = subprocess.run([replay, path], check=True, capture_output=True, text=True).stdout.split("\n")
            frames = [tuple(map(float, line.split())) for line in lines if line]
            if len(frames) < 2:
                print("%s: no frames recorded" % mode)
                continue
            start = frames[0][0]
            print("%s mode (%d frames)" % (mode, len(frames)))
            print("  moment  frames  bytes/frame  changed/frame  bytes/changed cell")
            if profile:
                print("  every 5 s: frames, bytes/changed cell")
                for at in range(0, int(frames[-1][0] - start), 5):
                    inside = [f for f in frames[1:] if at <= f[0] - start < at + 5]
                    changed = sum(f[2] for f in inside)
                    print("    %4d s %4d %6.2f" % (at, len(inside), sum(f[1] for f in inside) / changed if changed else 0))
            for moment in moments:
                inside = [f for f in frames[1:] if abs(f[0] - start - moment) <= WINDOW]
                sent = sum(f[1] for f in inside)
                changed = sum(f[2] for f in inside)
                per_cell = sent / changed if changed else float("nan")
                print("  %5d s  %6d  %11.0f  %13.0f  %18.2f" %
                      (moment, len(inside), sent / max(len(inside), 1), changed / max(len(inside), 1), per_cell))


def cpu_seconds(pid):
    """User and system time of the process so far (all its threads)."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_resident_kb(pid):
    """The process's own peak resident memory (VmHWM). Not wait4's maxrss:
    that also holds what the forking Python had resident before the exec."""
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def run_once(program, play_seconds):
    """(exec -> first frame, Escape -> given back, peak memory in KB, CPU s/s while playing)."""
    # The child tells when it execs: forking this Python on a pseudo-terminal
    # takes 10-20 ms of its own, which is no part of the show's start.
    exec_read, exec_write = os.pipe()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        os.chdir(os.path.dirname(program))
        os.write(exec_write, struct.pack("d", time.monotonic()))
        os.execv(program, [program, "--silent"])
    os.close(exec_write)
    started = struct.unpack("d", os.read(exec_read, 8))[0]
    os.close(exec_read)
    seen = b""
    first = escape_sent = given_back = None
    cpu_at_first = cpu_rate = 0.0
    while given_back is None:
        now = time.monotonic()
        if first is not None and escape_sent is None and now - first >= play_seconds:
            cpu_rate = (cpu_seconds(pid) - cpu_at_first) / (now - first)
            peak = peak_resident_kb(pid)
            os.write(fd, b"\x1b")
            escape_sent = time.monotonic()
        ready, _, _ = select.select([fd], [], [], 0.001)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        arrived = time.monotonic()
        # Keep only a tail: the markers may straddle two reads.
        seen = seen[-16:] + chunk
        if first is None and FRAME_END in seen:
            first = arrived
            cpu_at_first = cpu_seconds(pid)
            seen = b""
        elif escape_sent is not None and GIVE_BACK in seen:
            given_back = arrived
    # Drain what is left so the program can exit.
    while True:
        try:
            if not os.read(fd, 65536):
                break
        except OSError:
            break
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    if first is None or given_back is None or status != 0:
        raise RuntimeError("the show did not run through (status %d)" % status)
    return (first - started) * 1000, (given_back - escape_sent) * 1000, peak, cpu_rate, cpu_at_first * 1000


def spread(values):
    return "median %7.1f  min %7.1f  max %7.1f" % (statistics.median(values), min(values), max(values))


def timing(program, runs, play_seconds):
    results = [run_once(program, play_seconds) for _ in range(runs)]
    print("over %d runs on a pseudo-terminal (silent output, %.1f s of show each)" % (runs, play_seconds))
    print("  exec -> first frame (ms)        ", spread([r[0] for r in results]))
    print("  CPU before the first frame (ms) ", spread([r[4] for r in results]))
    print("  Escape -> terminal back (ms)    ", spread([r[1] for r in results]))
    print("  peak resident memory, VmHWM (MB)", spread([r[2] / 1024 for r in results]))
    print("  CPU while playing (s/s)          median %7.3f  min %7.3f  max %7.3f" %
          (statistics.median([r[3] for r in results]), min(r[3] for r in results), max(r[3] for r in results)))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "record":
        record(sys.argv[2])
        return
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["bytes", "timing", "all"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--replay", help="the terminal_replay tool (for bytes)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--play", type=float, default=1.5, help="seconds of show before Escape (timing)")
    parser.add_argument("--moments", type=int, nargs="*", default=MOMENTS)
    parser.add_argument("--profile", action="store_true", help="also bytes per changed cell every 5 s")
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    if options.what in ("timing", "all"):
        timing(program, options.runs, options.play)
    if options.what in ("bytes", "all"):
        if not options.replay:
            parser.error("bytes needs --replay")
        bytes_per_cell(program, os.path.abspath(options.replay), options.moments, options.profile)


if __name__ == "__main__":
    main()
