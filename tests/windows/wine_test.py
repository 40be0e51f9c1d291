#!/usr/bin/env python3
"""The Windows program under Wine, against the Linux build of the same tree.

    wine_test.py EXE NATIVE_PROGRAM WORK_DIR [CASE [CRASH_EXE]]

EXE is the cross-compiled quorvalenti.exe (its song and mesh beside it),
NATIVE_PROGRAM the Linux build's program (its song and mesh beside it too);
WORK_DIR gets the Wine prefix, the pictures and the runs' files. The shows
run in tmux panes of 80x50 cells, where Wine draws its console; what the
panes show is read back cell by cell: character, foreground and background.
CRASH_EXE (tests/windows/crash_test.cpp) takes the console over and crashes.
With no CASE every case runs; a failing case prints why, and the status is 1.
"""

import os
import re
import shutil
import subprocess
import sys
import time

EXE, NATIVE, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
WANTED = sys.argv[4:5]
CRASH = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None
PREFIX = os.path.join(WORK, "wine-prefix")
ENV = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
           WINEARCH="win64", LC_ALL="C.UTF-8", TERM="xterm-256color")
ENV.pop("DISPLAY", None)
ENV.pop("WAYLAND_DISPLAY", None)
SOCKET = "quorvalenti-wine-%d" % os.getpid()
SHOW_TITLE = "Quorvalenti - Alt+Enter please"
# The moment the panes are compared at: frame 150 from 0 at 60 frames a second.
HELD = ["--silent", "--fixed-fps", "60", "--hold-after-frames", "151"]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("  FAILED: " + what, flush=True)
    return condition


def run(command, cwd, timeout=300):
    return subprocess.run(command, cwd=cwd, env=ENV, capture_output=True, encoding="utf-8", errors="replace",
                          timeout=timeout)


def wine(arguments, cwd=None):
    return run(["wine", EXE] + arguments, cwd or os.path.dirname(EXE))


def native(arguments, cwd=None):
    return run([NATIVE] + arguments, cwd or os.path.dirname(NATIVE))


# --- tmux -------------------------------------------------------------------

def tmux(*arguments):
    return subprocess.run(["tmux", "-L", SOCKET] + list(arguments), env=ENV, capture_output=True, text=True)


class Pane:
    """A program in an 80x50 tmux pane; its status and standard error go to
    files, or its standard error to the console too, with `errors_shown`."""

    count = 0

    def __init__(self, command, cwd, columns=80, rows=50, errors_shown=False):
        Pane.count += 1
        self.name = "p%d" % Pane.count
        self.status_file = os.path.join(WORK, self.name + ".status")
        self.error_file = os.path.join(WORK, self.name + ".err")
        for f in (self.status_file, self.error_file):
            if os.path.exists(f):
                os.remove(f)
        quoted = " ".join("'" + c.replace("'", "'\\''") + "'" for c in command)
        # Ctrl-C reaches the shell too: it waits for the program all the same
        # (a trap, unlike an ignored signal, is not passed on to the program).
        errors = "" if errors_shown else " 2>'%s'" % self.error_file
        script = "trap : INT; cd '%s' && %s%s; echo $? >'%s'.part && mv '%s'.part '%s'; sleep 600" % (
            cwd, quoted, errors, self.status_file, self.status_file, self.status_file)
        self.columns, self.rows = columns, rows
        tmux("new-session", "-d", "-s", self.name, "-x", str(columns), "-y", str(rows), "sh", "-c", script)
        tmux("set-option", "-t", self.name, "status", "off")

    def lines(self, escapes=True):
        flags = ["-p", "-N", "-t", self.name] + (["-e"] if escapes else [])
        return tmux("capture-pane", *flags).stdout.split("\n")[:self.rows]

    def text(self):
        return "\n".join(self.lines(False))

    def title(self):
        return tmux("display-message", "-p", "-t", self.name, "#{pane_title}").stdout.strip()

    def keys(self, *keys):
        tmux("send-keys", "-t", self.name, *keys)

    def wait_for(self, test, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if test():
                return True
            time.sleep(0.2)
        return False

    def status(self, seconds=30):
        if not self.wait_for(lambda: os.path.exists(self.status_file), seconds):
            return None
        with open(self.status_file) as f:
            return int(f.read().strip())

    def errors(self):
        with open(self.error_file, errors="replace") as f:
            return f.read()

    def close(self):
        tmux("kill-session", "-t", self.name)


# Console colour numbers of the SGR colours: SGR counts red before blue.
SGR_TO_CONSOLE = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]


def cells(lines, columns=80, rows=50):
    """The pane's cells as (character, foreground, background), colours
    as console numbers (-1: the terminal's default)."""
    grid = []
    # tmux sends a colour only where it changes, from line to line too.
    fg = bg = -1
    bold = False
    for line in lines + [""] * (rows - len(lines)):
        row = []
        i = 0
        while i < len(line) and len(row) < columns:
            if line[i] == "\x1b":
                m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
                if not m:
                    i += 1
                    continue
                codes = [int(c) if c else 0 for c in m.group(1).split(";")]
                j = 0
                while j < len(codes):
                    c = codes[j]
                    if c == 0:
                        fg = bg = -1
                        bold = False
                    elif c == 1:
                        bold = True
                    elif c == 22:
                        bold = False
                    elif 30 <= c <= 37:
                        fg = SGR_TO_CONSOLE[c - 30]
                    elif 90 <= c <= 97:
                        fg = SGR_TO_CONSOLE[c - 90 + 8]
                    elif 40 <= c <= 47:
                        bg = SGR_TO_CONSOLE[c - 40]
                    elif 100 <= c <= 107:
                        bg = SGR_TO_CONSOLE[c - 100 + 8]
                    elif c == 39:
                        fg = -1
                    elif c == 49:
                        bg = -1
                    elif c in (38, 48) and j + 2 < len(codes) and codes[j + 1] == 5:
                        value = SGR_TO_CONSOLE[codes[j + 2]] if codes[j + 2] < 16 else 100 + codes[j + 2]
                        if c == 38:
                            fg = value
                        else:
                            bg = value
                        j += 2
                    elif c in (38, 48) and j + 4 < len(codes) and codes[j + 1] == 2:
                        # 24-bit colours, numbered past the palette's.
                        value = 1000 + (codes[j + 2] << 16 | codes[j + 3] << 8 | codes[j + 4])
                        if c == 38:
                            fg = value
                        else:
                            bg = value
                        j += 4
                    j += 1
                i += m.end()
                continue
            shown_fg = fg + 8 if bold and 0 <= fg < 8 else fg
            row.append((line[i], shown_fg, bg))
            i += 1
        row += [(" ", -1, -1)] * (columns - len(row))
        grid.append(row)
    return grid


def look(cell):
    """What a person sees in a cell, one way for every way of showing it."""
    character, fg, bg = cell
    # Wine writes the console's default attribute, light grey on black, in
    # the terminal's default colours.
    fg = 7 if fg == -1 else fg
    bg = 0 if bg == -1 else bg
    cell = (character, fg, bg)
    if character == " ":
        return (" ", bg, bg)
    if character == "\u2588" or fg == bg:
        return (" ", fg, fg)
    if character == "\u2593":
        return ("\u2591", bg, fg)
    if character == "\u2592" and fg > bg:
        return ("\u2592", bg, fg)
    return cell


def shows_shades(text):
    """Whether the show's picture is there: its shades, or its half blocks."""
    return any(c in text for c in "\u2591\u2592\u2593\u2588\u2580")


# --- the cases ----------------------------------------------------------------

def case_bench():
    for word in ([], ["ascii"]):
        digests = []
        for runner in (wine, native):
            result = runner(word + ["--bench"])
            found = re.findall(r"digest of the converted grids: ([0-9a-f]{16})", result.stdout)
            digests.append(found[0] if found else None)
        print("  %s: Wine %s, Linux %s" % (word[0] if word else "colour", digests[0], digests[1]))
        check(digests[0] is not None and digests[0] == digests[1], "--bench digests differ: %s" % digests)


def case_screenshots():
    for seconds in ("2.5", "60", "150"):
        pictures = []
        for runner, side in ((wine, "wine"), (native, "linux")):
            name = os.path.join(WORK, "moment-%s-%s.png" % (seconds, side))
            if os.path.exists(name):
                os.remove(name)
            result = runner(["--screenshot", seconds, name])
            check(result.returncode == 0, "--screenshot %s on %s: status %d" % (seconds, side, result.returncode))
            pictures.append(name)
        compare = subprocess.run(["compare", "-metric", "AE", pictures[0], pictures[1], "null:"],
                                 capture_output=True, text=True)
        print("  %s s: %s pixels differ" % (seconds, compare.stderr.strip()))
        check(compare.returncode == 0 and compare.stderr.strip() == "0", "--screenshot %s differs" % seconds)


def held_pane(command, cwd, word, columns=80, rows=50, held=HELD):
    pane = Pane(command + held + word, cwd, columns, rows)
    # Held: the same grid frame after frame, once the show's title is up.
    # Wine's console reaches the pane in pieces, and on a busy machine with
    # pauses: the pane must stay the same for two seconds.
    previous = [None]
    since = [0.0]

    def steady():
        if pane.title() != SHOW_TITLE:
            return False
        now = pane.lines()
        if now != previous[0] or shows_shades("\n".join(now)) != (not word):
            previous[0] = now
            since[0] = time.monotonic()
            return False
        return time.monotonic() - since[0] >= 2.0

    ready = pane.wait_for(steady, 90)
    return pane, ready


def case_cells():
    for word in ([], ["ascii"]):
        mode = word[0] if word else "colour"
        linux, linux_ready = held_pane([NATIVE, "--terminal"], os.path.dirname(NATIVE), word)
        windows, windows_ready = held_pane(["wine", EXE], os.path.dirname(EXE), word)
        check(linux_ready and windows_ready, "%s: a held show did not settle (Linux %s, Wine %s)" %
              (mode, linux_ready, windows_ready))
        expected = cells(linux.lines())
        got = cells(windows.lines())
        wrong = [(c, r) for r in range(50) for c in range(80) if look(expected[r][c]) != look(got[r][c])]
        inked = sum(1 for r in range(50) for c in range(80) if look(expected[r][c])[0] != " ")
        print("  %s: %d cells compared (%d with a character), %d differ" % (mode, 80 * 50, inked, len(wrong)))
        for c, r in wrong[:5]:
            print("    cell %d,%d: Linux %r, Wine %r" % (c, r, expected[r][c], got[r][c]))
        check(not wrong, "%s: %d cells differ from the Linux build's" % (mode, len(wrong)))
        # The comparison sees a single wrong cell.
        spoilt = [row[:] for row in got]
        character, fg, bg = spoilt[25][40]
        spoilt[25][40] = (character, (fg + 1) % 16, bg)
        check(look(spoilt[25][40]) != look(expected[25][40]), "a changed colour goes unseen")
        linux.keys("Escape")
        windows.keys("Escape")
        check(linux.status() == 0 and windows.status() == 0, "%s: Escape did not end both with 0" % mode)
        linux.close()
        windows.close()


def case_escape_and_titles():
    pane, ready = held_pane(["wine", EXE], os.path.dirname(EXE), [])
    check(ready, "the show did not come up")
    check(pane.title() == SHOW_TITLE, "the title during the show is %r" % pane.title())
    pane.keys("Escape")
    status = pane.status()
    print("  Escape: status %s, title after %r" % (status, pane.title()))
    check(status == 0, "Escape ended with %s, not 0" % status)
    text = pane.text()
    # The console's own screen buffer is shown again: what was written there
    # before the show took over, and nothing of the show.
    check("Quorvalenti by Hexmoira" in text and "......." in text, "the banner and the loading line are gone")
    check(not shows_shades(text), "the show's picture stayed in the pane")
    check(pane.title() != SHOW_TITLE, "the show's title stayed")
    check(pane.errors() == "", "standard error: %r" % pane.errors())
    pane.close()


def with_modes(command, name):
    """`command` between two readings of the terminal's modes (what Wine's
    console makes of its input mode), to name.before and name.after."""
    path = os.path.join(WORK, name)
    return ["sh", "-c", 'trap : INT; stty -g >"$0.before"; "$@"; s=$?; stty -g >"$0.after"; exit $s', path] + command, path


def modes_given_back(path):
    with open(path + ".before") as before, open(path + ".after") as after:
        return before.read() == after.read()


def case_ctrl_c():
    command, modes = with_modes(["wine", EXE], "ctrl-c-modes")
    pane, ready = held_pane(command, os.path.dirname(EXE), [])
    check(ready, "the show did not come up")
    pane.keys("C-c")
    status = pane.status()
    print("  Ctrl-C: status %s" % status)
    check(status == 1, "Ctrl-C ended with %s, not 1" % status)
    check(not shows_shades(pane.text()), "the show's picture stayed in the pane")
    check(pane.title() != SHOW_TITLE, "the show's title stayed")
    check(modes_given_back(modes), "the console's input mode was not given back")
    pane.close()


def case_record_interrupted():
    # Ctrl-C in the middle of a .cast: status 1, no partial file left beside
    # it, and the file the user already had under that name as it was.
    name = os.path.join(WORK, "interrupted.cast")
    with open(name, "w") as f:
        f.write("the user's own")
    partials = lambda: [f for f in os.listdir(WORK) if f.startswith(".interrupted.cast.partial-")]
    pane = Pane(["wine", EXE, "--record", name], os.path.dirname(EXE))
    growing = pane.wait_for(lambda: any(os.path.getsize(os.path.join(WORK, f)) > 100000 for f in partials()), 90)
    check(growing, "no partial file grew beside interrupted.cast")
    pane.keys("C-c")
    status = pane.status(60)
    with open(name) as f:
        kept = f.read()
    print("  interrupted .cast: status %s, partial files left %s, the user's file %s" % (
        status, partials(), "kept" if kept == "the user's own" else "changed"))
    check(status == 1, "the interrupted recording ended with %s, not 1" % status)
    check(not partials(), "partial files left: %s" % partials())
    check(kept == "the user's own", "the user's interrupted.cast was changed")
    pane.close()
    os.remove(name)


def case_ctrl_c_after_notice():
    # Alone in its console, with no audio device: the notice about it is no
    # error, so Ctrl-C ends the show without waiting for a key. (--fixed-fps
    # would keep the sound card out of it.)
    pane, ready = held_pane(["env", "SDL_AUDIODRIVER=none", "wine", EXE], os.path.dirname(EXE), [],
                            held=["--hold-after-frames", "151"])
    check(ready, "the show did not come up")
    pane.keys("C-c")
    status = pane.status()
    waiting = "Press a key" in pane.text()
    print("  Ctrl-C after %r: status %s, %s" % (pane.errors().strip(), status,
                                                  "waiting for a key" if waiting else "not waiting"))
    check("no sound card" in pane.errors(), "no notice about the sound card: %r" % pane.errors())
    check(status == 1 and not waiting, "Ctrl-C after a notice ended with %s, waiting for a key: %s" % (status, waiting))
    pane.close()


def case_bad_input():
    song = os.path.join(os.path.dirname(EXE), "VORNIK.IT")
    mesh = os.path.join(os.path.dirname(EXE), "vor_lek.3DS.ork")
    with open(song, "rb") as f:
        whole = f.read()
    table = [
        ("no song", None, []),
        ("a directory as the song", "directory", []),
        ("a cut song", whole[:len(whole) // 3], []),
        ("an unknown option", whole, ["--frobnicate"]),
    ]
    for what, song_content, words in table:
        results = []
        for side, program in (("wine", EXE), ("linux", NATIVE)):
            place = os.path.join(WORK, "bad-" + side)
            shutil.rmtree(place, ignore_errors=True)
            os.makedirs(place)
            shutil.copy(program, place)
            shutil.copy(mesh, place)
            if song_content == "directory":
                os.makedirs(os.path.join(place, "VORNIK.IT"))
            elif song_content is not None:
                with open(os.path.join(place, "VORNIK.IT"), "wb") as f:
                    f.write(song_content)
            command = (["wine", os.path.join(place, os.path.basename(EXE))] if side == "wine"
                       else [os.path.join(place, os.path.basename(NATIVE)), "--terminal"])
            pane = Pane(command + ["--silent"] + words, place)
            # Alone in its console (as when started from Explorer), the
            # Windows program keeps its report on screen until a key comes.
            waited = side == "wine" and pane.wait_for(lambda: "Press a key" in pane.text(), 60)
            if waited:
                pane.keys("Enter")
            status = pane.status(60)
            # The places looked in differ: Linux's working and installed
            # data directories, the .exe's.
            lines = [re.sub(r": looked in .*$", ": looked in DIRS", line) for line in pane.errors().strip().splitlines()]
            results.append((status, lines, pane.title(), shows_shades(pane.text()), waited))
            pane.close()
        windows, linux = results
        print("  %s: Wine %s %s, Linux %s %s" % (what, windows[0], windows[1], linux[0], linux[1]))
        check(windows[0] == 1 and len(windows[1]) == 1, "%s: not one line and status 1 under Wine" % what)
        check(windows[1] == linux[1], "%s: the line differs from the Linux build's" % what)
        check(windows[2] != SHOW_TITLE and not windows[3], "%s: the console was not given back" % what)
        check(windows[4], "%s: the report did not wait for a key" % what)


def lit_offset(path):
    """Where the part of a picture that is not black begins."""
    found = subprocess.run(["convert", path, "-trim", "-format", "%X %Y", "info:"], capture_output=True,
                           text=True).stdout.split()
    return tuple(int(v) for v in found) if len(found) == 2 else (0, 0)


def case_window():
    # An X server of its own with a window manager to maximise the window.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
                               "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    env = dict(ENV, DISPLAY=display)
    manager = subprocess.Popen(["openbox"], env=env, stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    show = None
    try:
        picture = os.path.join(WORK, "window-moment.png")
        native(["--screenshot", "2.5", picture])
        # By whole factors the picture is at its own size on this screen, so
        # it can be compared with --screenshot's pixel for pixel.
        show = subprocess.Popen(["wine", EXE, "--window", "--scale-mode", "whole"] + HELD, cwd=os.path.dirname(EXE), env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        window = None
        end = time.monotonic() + 120
        while window is None and time.monotonic() < end:
            found = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(SHOW_TITLE) + "$"], env=env,
                                   capture_output=True, text=True).stdout.split()
            window = found[0] if found else None
            time.sleep(0.5)
        if not check(window is not None, "no window came up"):
            return
        shot = os.path.join(WORK, "window.png")
        same = False
        while not same and time.monotonic() < end:
            subprocess.run(["import", "-window", window, shot], env=env, capture_output=True)
            size = subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True, text=True).stdout
            width, height = (int(v) for v in size.split()) if size else (0, 0)
            if width >= 640 and height >= 600:
                left, top = (width - 640) // 2, (height - 600) // 2
                # The picture centred, and black all round it.
                inside = subprocess.run(["compare", "-metric", "AE", "(", shot, "-crop",
                                         "640x600+%d+%d" % (left, top), "+repage", ")", picture, "null:"],
                                        capture_output=True, text=True).stderr.strip()
                rest = subprocess.run(["convert", shot, "-fill", "black", "-draw", "rectangle %d,%d %d,%d" % (
                    left, top, left + 639, top + 599), "-format", "%[fx:maxima]", "info:"],
                                      capture_output=True, text=True).stdout.strip()
                same = inside == "0" and rest == "0"
            if not same:
                time.sleep(0.5)
        placed = ""
        if not same and width > 0:
            # Where the picture's lit part is against where it belongs: what
            # to look at when it was drawn for another window size.
            x, y = lit_offset(picture)
            placed = " (its lit part at %+d%+d, where it belongs %+d%+d)" % (
                lit_offset(shot) + ((width - 640) // 2 + x, (height - 600) // 2 + y))
        print("  window %dx%d on a 1280x1024 screen, the picture %s%s" % (
            width, height, "equal to --screenshot's" if same else "different", placed))
        check(width == 1280, "the window is not maximised")
        check(same, "the window does not show what --screenshot shows")
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "Escape"], env=env,
                       capture_output=True)
        status = show.wait(30)
        check(status == 0, "Escape in the window ended with %s" % status)
    finally:
        if show and show.poll() is None:
            show.kill()
        manager.kill()
        server.kill()


def case_crash():
    if not check(CRASH is not None, "no crash test program given"):
        return
    pane = Pane(["wine", CRASH], WORK)
    shown = pane.wait_for(lambda: pane.title() == SHOW_TITLE and shows_shades(pane.text()), 60)
    check(shown, "the crash test did not take the console over")
    status = pane.status(60)
    print("  crash: status %s, title after %r, the picture %s" % (
        status, pane.title(), "gone" if not shows_shades(pane.text()) else "still there"))
    check(status is not None and status != 0, "the crash ended with %s" % status)
    check(not shows_shades(pane.text()), "the picture stayed after the crash")
    check(pane.title() != SHOW_TITLE, "the show's title stayed after the crash")
    pane.close()


def fitted_pane(columns, rows, box, wine_env, key="Escape"):
    """The held show fitted into a pane of `columns` x `rows` under Wine,
    against the Linux build's in a 16-colour terminal of that size: the
    cells of `box` (left, top, width, height, the computed picture) alike,
    every one a half block, and Wine's pane blank around it (Linux draws its
    hint there). Ends it with `key`; its status, the pane and the panes'
    standard error."""
    linux, linux_ready = held_pane(["env", "-u", "COLORTERM", "TERM=xterm", NATIVE, "--terminal"],
                                   os.path.dirname(NATIVE), [], columns, rows)
    windows, windows_ready = held_pane(["env"] + wine_env + ["wine", EXE], os.path.dirname(EXE), [], columns, rows)
    check(linux_ready and windows_ready, "a held show did not settle (Linux %s, Wine %s)" %
          (linux_ready, windows_ready))
    expected = cells(linux.lines(), columns, rows)
    got = cells(windows.lines(), columns, rows)
    left, top, width, height = box
    inside = [(c, r) for r in range(top, top + height) for c in range(left, left + width)]
    wrong = [(c, r) for c, r in inside if look(expected[r][c]) != look(got[r][c])]
    halves = sum(1 for c, r in inside if got[r][c][0] == "\u2580")
    around = [(c, r) for r in range(rows) for c in range(columns)
              if (c, r) not in set(inside) and look(got[r][c]) != (" ", 0, 0)]
    print("  %dx%d, Wine as it drew it:" % (columns, rows))
    print("\n".join("    |" + line for line in windows.text().split("\n")))
    print("  the picture %dx%d at %d,%d: %d cells differ from Linux's, %d half blocks; %d cells drawn around it" % (
        width, height, left, top, len(wrong), halves, len(around)))
    for c, r in wrong[:5]:
        print("    cell %d,%d: Linux %r, Wine %r" % (c, r, expected[r][c], got[r][c]))
    check(wrong == [], "%d cells of the picture differ from the Linux build's" % len(wrong))
    check(halves == len(inside), "%d of the picture's %d cells are not half blocks" % (len(inside) - halves, len(inside)))
    check(around == [], "%d cells drawn outside the picture" % len(around))
    windows.keys(key)
    linux.keys("Escape")
    status = windows.status()
    linux.status()
    result = (status, windows.text(), windows.title(), windows.errors(), linux.errors())
    linux.close()
    windows.close()
    return result


def case_small_console():
    # A console that cannot be made 80x50 (Wine's takes the pane's size):
    # the whole picture fitted, as in a terminal of that size, never the
    # grid cut. Wine's console prints escape sequences rather than carrying
    # them out, so the console calls draw it: 16 colours, at most 80 wide
    # (85 columns by 40 rows kept in proportion, narrowed to 80 by 38).
    status, _, _, errors, linux_errors = fitted_pane(100, 40, (10, 1, 80, 38), [])
    print("  Escape: status %s; Wine said %r" % (status, errors.strip()))
    check(status == 0, "Escape ended with %s" % status)
    check(errors == linux_errors and "fitted" in errors, "the notice differs: %r, Linux %r" % (errors, linux_errors))


def case_terminal_path():
    # As in Windows Terminal (WT_SESSION set) at its own size: never the
    # console calls that size a console. Under Wine, whose console prints
    # escape sequences, the console calls draw the fitted picture: 64x30,
    # 640:600 in cells twice as tall as wide, centred across.
    for key, wanted in (("Escape", 0), ("C-c", 1)):
        status, text, title, errors, _ = fitted_pane(120, 30, (28, 0, 64, 30), ["WT_SESSION=1"], key)
        print("  %s: status %s, title after %r" % (key, status, title))
        check(status == wanted, "%s ended with %s, not %d" % (key, status, wanted))
        check("Quorvalenti by Hexmoira" in text and not shows_shades(text), "%s: the pane was not given back" % key)
        check(title != SHOW_TITLE, "%s: the show's title stayed" % key)
        check("fitted" in errors, "no notice of the fitted picture: %r" % errors)


def case_record():
    made = []
    for runner, side in ((wine, "wine"), (native, "linux")):
        name = os.path.join(WORK, "moment-%s.cast" % side)
        if os.path.exists(name):
            os.remove(name)
        result = runner(["--record", name, "--record-seconds", "0:5"])
        check(result.returncode == 0, "--record .cast on %s: status %d" % (side, result.returncode))
        made.append(open(name, "rb").read() if os.path.exists(name) else b"")
    print("  .cast: %d bytes, %s" % (len(made[0]), "the same as Linux's" if made[0] == made[1] else "different"))
    check(made[0] and made[0] == made[1], "the .cast recordings differ")


def case_names():
    # The .exe in a folder whose name the ANSI code page cannot spell, started
    # from another folder: its data files are found beside it, and files so
    # named are written.
    song = os.path.join(os.path.dirname(EXE), "VORNIK.IT")
    mesh = os.path.join(os.path.dirname(EXE), "vor_lek.3DS.ork")
    place = os.path.join(WORK, "\u00fc\u2713 \u0416 \u65e5\u672c")
    elsewhere = os.path.join(WORK, "elsewhere")
    for folder in (place, elsewhere):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    for name in (EXE, song, mesh):
        shutil.copy(name, place)
    exe = os.path.join(place, os.path.basename(EXE))
    table = [
        ("\u0416\u2713.cast", ["--record", "\u0416\u2713.cast", "--record-seconds", "0:1"]),
        ("\u0416\u2713.png", ["--screenshot", "2.5", "\u0416\u2713.png"]),
    ]
    for made, words in table:
        result = run(["wine", exe] + words, elsewhere)
        report = [line for line in result.stdout.splitlines() if line.startswith(made + ": ")]
        print("  %s: status %d, %r" % (made, result.returncode, report or result.stderr.strip()))
        check(result.returncode == 0 and os.path.exists(os.path.join(elsewhere, made)) and report,
              "%s not written, or its report does not name it" % made)
    # A message names the file as it is, on the console itself too.
    pane = Pane(["wine", exe, "--record", "\u0416\u2713/x.cast"], elsewhere, errors_shown=True)
    waited = pane.wait_for(lambda: "Press a key" in pane.text(), 90)
    line = [text.strip() for text in pane.text().splitlines() if text.strip().startswith("quorvalenti: ")]
    if waited:
        pane.keys("Enter")
    print("  on the console: %r" % line)
    check(pane.status(60) == 1 and line == ["quorvalenti: cannot write in \u0416\u2713: No such file or directory"],
          "the message does not name the folder as it is")
    pane.close()


def case_video_options():
    # This build records only .cast: --help lists nothing else, and the rest
    # is refused in one line before anything is loaded.
    result = wine(["--help"])
    # Whole words: --scale-mode is the window's, not a video's.
    listed = [word for word in (".mp4", ".mkv", ".webm", "--scale", "--lossless", "--fast", "--upload")
              if re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(word), result.stdout)]
    print("  --help: status %d, of the video words %s" % (result.returncode, listed or "none"))
    check(result.returncode == 0 and "--record FILE" in result.stdout and ".cast" in result.stdout and not listed,
          "--help lists what this build does not do: %s" % listed)
    only = "this build records only .cast"
    table = [
        (["--record", "moment.mp4"], "cannot record videos: " + only),
        (["--record", "moment.webm", "--record-seconds", "0:1"], "cannot record videos: " + only),
        (["--record", "moment.avi"], "--record cannot make 'moment.avi': its name must end in .cast"),
        (["--record", "moment.cast", "--scale", "2"], "--scale is for videos, and " + only),
        (["--record", "moment.cast", "--lossless"], "--lossless is for videos, and " + only),
        (["--fast"], "--fast is for videos, and " + only),
        (["--record", "moment.cast", "--upload"], "--upload is for videos, and " + only),
    ]
    for words, expected in table:
        result = wine(words, WORK)
        lines = result.stderr.strip().splitlines()
        print("  %s: status %d, %r%s" % (" ".join(words), result.returncode, lines,
                                         ", after loading" if "loading" in result.stdout else ""))
        check(result.returncode == 1 and lines == ["quorvalenti: " + expected] and "loading" not in result.stdout
              and not any(name.startswith("moment.") for name in os.listdir(WORK)),
              "%s: not refused in one line before loading" % " ".join(words))


CASES = {
    "bench": case_bench,
    "screenshots": case_screenshots,
    "record": case_record,
    "record-interrupted": case_record_interrupted,
    "cells": case_cells,
    "escape-and-titles": case_escape_and_titles,
    "ctrl-c": case_ctrl_c,
    "ctrl-c-after-notice": case_ctrl_c_after_notice,
    "crash": case_crash,
    "small-console": case_small_console,
    "terminal-path": case_terminal_path,
    "bad-input": case_bad_input,
    "window": case_window,
    "names": case_names,
    "video-options": case_video_options,
}


def main():
    os.makedirs(WORK, exist_ok=True)
    if not os.path.isdir(os.path.join(PREFIX, "drive_c")):
        subprocess.run(["wineboot", "-i"], env=ENV, capture_output=True, timeout=300)
        subprocess.run(["wineserver", "-w"], env=ENV, timeout=300)
    try:
        for name, case in CASES.items():
            if WANTED and name not in WANTED:
                continue
            print(name, flush=True)
            case()
    finally:
        tmux("kill-server")
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
