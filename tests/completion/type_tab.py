#!/usr/bin/env python3
"""Types command lines into an interactive bash on a terminal, each followed
by Tab, and prints each line as readline left it: what a user sees, with
bash's own word splitting and its own replacement of the word completed.

    type_tab.py FOLDER SETUP LINE...

SETUP is run first (it sources the completion, with or without
bash-completion). Each printed line is the command line after Tab, between
"[" and "]"."""

import os
import pty
import re
import select
import sys
import time

TIMEOUT = 20.0


def read_until(fd, pattern, buffer):
    """Reads from fd until pattern matches what was read; gives the match and
    what follows it."""
    end = time.monotonic() + TIMEOUT
    while True:
        found = pattern.search(buffer)
        if found:
            return found, buffer[found.end():]
        left = end - time.monotonic()
        if left <= 0:
            sys.exit("type_tab: no answer from bash; it printed: %r" % buffer)
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                data = b""
            if not data:
                sys.exit("type_tab: bash exited; it printed: %r" % buffer)
            buffer += data


def main():
    folder, setup, lines = sys.argv[1], sys.argv[2], sys.argv[3:]
    environment = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": folder,
        "TERM": "dumb",
        "INPUTRC": "/dev/null",
        "LC_ALL": "C.UTF-8",
    }
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], environment)
    # C-x C-l prints the line being edited; the sums keep the markers out of
    # the terminal's echo of what was typed.
    start = (
        "PS1=; PS2=; bind 'set bell-style none';"
        " bind -x '\"\\C-x\\C-l\": printf \"\\n@%d@%s@%d@\\n\" 1 \"$READLINE_LINE\" 2';"
        " " + setup + "; echo ready-$((40 + 2))\n"
    )
    os.write(fd, start.encode())
    buffer = b""
    _, buffer = read_until(fd, re.compile(rb"ready-42"), buffer)
    printed = re.compile(rb"@1@(.*?)@2@\r?\n", re.S)
    for line in lines:
        os.write(fd, line.encode() + b"\t\x18\x0c")
        found, buffer = read_until(fd, printed, buffer)
        print("[%s]" % found.group(1).decode(errors="replace"))
        # Empties the line for the next one.
        os.write(fd, b"\x05\x15")
    os.write(fd, b"exit\n")
    os.close(fd)
    os.waitpid(pid, 0)


main()
