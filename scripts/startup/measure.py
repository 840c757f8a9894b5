#!/usr/bin/env python3
"""Launch to visible: Tovexa against a minimal Qt Quick window with the same
controls, under Xvfb with the software renderer, runs alternating.

    python3 scripts/startup/measure.py TOVEXA_BINARY [MINIMAL_BINARY] [--runs N]

"Visible" is the X server mapping the program's window (MapNotify on the
root window, watched through Xlib): everything the program does before
show() is in it, both programs then draw the same controls. The clock
starts just before the process is started. Each program is started RUNS
times, one after the other, and the medians are compared.
scripts/startup/measure.sh builds both programs and runs this.
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TIMEOUT_S = 30.0
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class RootWatch:
    """Map events of the root window's children, through libX11."""

    def __init__(self, display):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultRootWindow", "XConnectionNumber", "XPending", "XFlush"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit(f"cannot open display {display}")
        root = self.x.XDefaultRootWindow(self.display)
        self.x.XSelectInput(self.display, root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)
        self.event = (ctypes.c_long * 24)()

    def drain(self):
        self.x.XSync(self.display, 0)
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self.event)

    def wait_for_map(self, deadline):
        while time.monotonic() < deadline:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                if ctypes.c_int.from_buffer(self.event).value == MAP_NOTIFY:
                    return True
            select.select([self.fd], [], [], 0.05)
        return False


def start_xvfb():
    for number in range(90, 140):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = subprocess.Popen(
            ["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                return server, f":{number}"
            if server.poll() is not None:
                break
            time.sleep(0.05)
        server.kill()
    sys.exit("Xvfb would not start")


def launch_to_visible(program, env, watch):
    """Seconds from the start of the process to its window being mapped."""
    watch.drain()
    start = time.monotonic()
    child = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not watch.wait_for_map(start + TIMEOUT_S):
            sys.exit(f"{program}: no window within {TIMEOUT_S} s")
        return time.monotonic() - start
    finally:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tovexa")
    parser.add_argument("minimal")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    server, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="tovexa-startup-")
    try:
        env = dict(os.environ)
        env.update({
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "QT_QUICK_BACKEND": "software",
            # A fresh QML disk cache per run would measure the compiler;
            # the same one for both programs keeps the comparison fair.
            "XDG_CACHE_HOME": home,
            "HOME": home,
            # The simulated board keeps discovery off real ports.
            "TOVEXA_SIMULATOR": "",
        })
        env.pop("WAYLAND_DISPLAY", None)
        watch = RootWatch(display)
        # One warm-up each: the page cache, not the program, pays for the first.
        launch_to_visible(args.tovexa, env, watch)
        launch_to_visible(args.minimal, env, watch)
        times = {"tovexa": [], "minimal": []}
        for _ in range(args.runs):
            times["tovexa"].append(launch_to_visible(args.tovexa, env, watch))
            times["minimal"].append(launch_to_visible(args.minimal, env, watch))
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)

    for name, values in times.items():
        print(f"{name:8} median {statistics.median(values) * 1000:7.1f} ms  "
              f"min {min(values) * 1000:7.1f}  max {max(values) * 1000:7.1f}  ({len(values)} runs)")
    ratio = statistics.median(times["tovexa"]) / statistics.median(times["minimal"])
    print(f"ratio    {ratio:.2f}")


if __name__ == "__main__":
    main()
