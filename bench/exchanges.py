#!/usr/bin/env python3
"""The exchanges boxtest-check makes on connecting, written as a bench engineer would write them
with pyserial: the identification ("I", then a CR), the format test or a Zelk box's firmware
query, and the three example commands, each waiting for its reply line as the program does.
Used by bench_check to compare the check with such a script. Prints nothing; exits 0 when every
exchange that should end with a reply did."""
import sys
import time

import serial


def exchange(port, command, wait):
    port.reset_input_buffer()
    port.write(command.encode("cp1252"))
    port.timeout = wait
    line = port.read_until(b"\n")
    return line.rstrip(b"\r\n").decode("cp1252")


def main():
    path = sys.argv[1]
    with serial.Serial(path, 9600, bytesize=8, parity="N", stopbits=1, timeout=0.25) as port:
        cr = "\r"
        reply = exchange(port, "I", 0.25)
        if reply:
            mode = "ohneCR"
        else:
            reply = exchange(port, cr, 0.25)
            if not reply:
                return 1
            mode = "Zelk" if reply.startswith("E") else "mitCR"
        if mode == "Zelk":
            exchange(port, "1011110000001" + cr, 0.25)
            examples = ["1011110000001", "1011110001001", "1051110179001"]
        else:
            exchange(port, "1" if mode == "ohneCR" else "1" + cr, 3.0)
            examples = ["I", "1", "5"]
        end = "" if mode == "ohneCR" else cr
        for command in examples:
            if not exchange(port, command + end, 3.0):
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
