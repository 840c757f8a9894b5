#!/usr/bin/env python3
"""Writes the stand-in firmware: an Intel HEX text with the shape of the
maker's image (9 068 contiguous bytes from 0x0000, 566 records of 16 bytes,
one of 12, a start segment address record, the end record; LF line ends,
upper-case hex; 24 972 characters, 569 lines). Its content is a Cortex-M0
vector table whose handlers idle in `b .` loops, then deterministic filler.
The vector checksum word at 0x1C is left at zero, as in the maker's file.

Usage: make_standin_firmware.py [output]   (default: firmware/standin_firmware.hex)
"""
import pathlib
import struct
import sys

IMAGE_BYTES = 9068
RECORD_BYTES = 16
INITIAL_SP = 0x10001FF0  # near the top of 8 KiB of RAM at 0x10000000
VECTOR_WORDS = 48  # 16 system exceptions + 32 interrupts
RESET_HANDLER = VECTOR_WORDS * 4  # code starts right after the table
DEFAULT_HANDLER = RESET_HANDLER + 4
THUMB_IDLE_LOOP = bytes([0xFE, 0xE7, 0x00, 0xBF])  # b . ; nop (alignment)
EXPECTED_CHARS = 24972
EXPECTED_LINES = 569


def vector_table():
    words = [0] * VECTOR_WORDS
    words[0] = INITIAL_SP
    words[1] = RESET_HANDLER | 1  # Thumb bit
    for index in (2, 3, 11, 14, 15):  # NMI, HardFault, SVCall, PendSV, SysTick
        words[index] = DEFAULT_HANDLER | 1
    for index in range(16, VECTOR_WORDS):
        words[index] = DEFAULT_HANDLER | 1
    # words[7] is the checksum slot: zero here, filled in by the flasher.
    return struct.pack("<%dI" % VECTOR_WORDS, *words)


def filler(count):
    # A fixed linear congruential sequence: same bytes on every run, and never
    # a run of 512 bytes of 0xFF that would look erased.
    state = 0x2540102B
    out = bytearray()
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((state >> 16) & 0xFF)
    return bytes(out)


def image():
    head = vector_table() + THUMB_IDLE_LOOP + THUMB_IDLE_LOOP
    return head + filler(IMAGE_BYTES - len(head))


def record(record_type, address, data):
    fields = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, record_type]) + data
    checksum = (-sum(fields)) & 0xFF
    return ":" + (fields + bytes([checksum])).hex().upper() + "\n"


def hex_text():
    data = image()
    lines = [record(0x00, offset, data[offset:offset + RECORD_BYTES])
             for offset in range(0, len(data), RECORD_BYTES)]
    lines.append(record(0x03, 0, struct.pack(">HH", 0, RESET_HANDLER | 1)))
    lines.append(record(0x01, 0, b""))
    return "".join(lines)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "firmware" / "standin_firmware.hex"
    text = hex_text()
    if len(text) != EXPECTED_CHARS or text.count("\n") != EXPECTED_LINES:
        sys.exit("stand-in has the wrong shape: %d characters, %d lines" % (len(text), text.count("\n")))
    target.write_text(text, encoding="ascii", newline="\n")
    print("wrote %s (%d characters, %d lines)" % (target, len(text), text.count("\n")))


if __name__ == "__main__":
    main()
