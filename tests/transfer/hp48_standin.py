#!/usr/bin/env python3
"""A stand-in for an HP 48 receiving on its serial port, for the transfer tests.

kermit PORT FOLDER [--stop-after N]: as RECV does: answers the sender's Send-Init with the
calculator's own (packets of at most 94 bytes, timeout 10 s, CR ends a packet, '#' prefixes
control characters, block check 3, no repeat counts, no long packets, no windows), takes one file
into FOLDER under the name its F packet gives. Every packet is checked against what the
calculator takes: a LEN of at most 94, no bare control character, a right block check. Any fault
is written to standard error and makes the exit status 1.

xmodem PORT FILE --stop-after N: an XModem receiver that takes N blocks, then falls silent.

With --stop-after N the stand-in stops answering after N data packets or blocks, as a calculator
that was switched off half way.
"""
import os
import select
import sys
import termios
import time
import tty

SOH, EOT, ACK, NAK = 1, 4, 6, 21
CR = 13
SILENT_LIMIT = 30.0  # seconds without a byte before the stand-in gives up


def tochar(n):
    return n + 32


def unchar(c):
    return c - 32


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc


def check1(data):
    s = sum(data)
    return bytes([tochar((s + ((s & 0xC0) >> 6)) & 0x3F)])


def check3(data):
    crc = crc16(data)
    return bytes([tochar((crc >> 12) & 0x0F), tochar((crc >> 6) & 0x3F), tochar(crc & 0x3F)])


class Line:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd, termios.TCSANOW)  # what came before we opened stays
        self.buffer = bytearray()

    def byte(self, wait=SILENT_LIMIT):
        """The next byte; None after `wait` seconds, or an error after SILENT_LIMIT."""
        deadline = time.monotonic() + min(wait, SILENT_LIMIT)
        while not self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                if wait < SILENT_LIMIT:
                    return None
                raise TimeoutError("the sender fell silent")
            if select.select([self.fd], [], [], left)[0]:
                self.buffer += os.read(self.fd, 4096)
        return self.buffer.pop(0)

    def write(self, data):
        os.write(self.fd, data)


class KermitReceiver:
    # The calculator's Send-Init: MAXL 94, TIME 10, NPAD 0, PADC NUL, EOL CR, QCTL '#',
    # QBIN 'Y' (none asked for), CHKT 3, REPT none; no capabilities.
    OUR_INIT = bytes([tochar(94), tochar(10), tochar(0), 0 ^ 64, tochar(CR)]) + b"#Y3 "

    def __init__(self, line, folder, stop_after):
        self.line = line
        self.folder = folder
        self.stop_after = stop_after
        self.faults = []
        self.check_length = 1
        self.qctl = ord("#")
        self.name = None
        self.data = bytearray()
        self.data_packets = 0
        self.last_seq = None

    def fault(self, text):
        self.faults.append(text)
        print("stand-in:", text, file=sys.stderr)

    def packet(self):
        while self.line.byte() != SOH:
            pass
        length_char = self.line.byte()
        if length_char == tochar(0):
            self.fault("a long packet (LEN 0)")
        length = unchar(length_char)
        if length > 94:
            self.fault("LEN %d, more than the 94 the calculator announced" % length)
        body = bytes(self.line.byte() for _ in range(length))
        for b in body:
            if b & 0x7F < 32 or b & 0x7F == 127:
                self.fault("a bare control character 0x%02X in a packet" % b)
        seq, kind = unchar(body[0]), chr(body[1])
        check_length = 1 if kind == "S" else self.check_length
        content, check = body[:-check_length], body[-check_length:]
        expected = (check1 if check_length == 1 else check3)(bytes([length_char]) + content)
        if check != expected:
            self.fault("a wrong block check in a %s packet" % kind)
        return seq, kind, content[2:]

    def answer(self, seq, kind, data=b""):
        length = 2 + len(data) + self.check_length
        content = bytes([tochar(length), tochar(seq), ord(kind)]) + data
        check = (check1 if self.check_length == 1 else check3)(content)
        self.line.write(bytes([SOH]) + content + check + bytes([CR]))

    def decode(self, data):
        out = bytearray()
        i = 0
        while i < len(data):
            c = data[i]
            if c == self.qctl:
                i += 1
                c = data[i]
                if 0x3F <= (c & 0x7F) <= 0x5F:
                    c ^= 64
                elif c & 0x7F != self.qctl:
                    self.fault("'#' before 0x%02X, which needs no prefix" % c)
            out.append(c)
            i += 1
        return bytes(out)

    def run(self):
        while True:
            seq, kind, data = self.packet()
            if seq == self.last_seq and kind != "S":
                self.answer(seq, "Y")  # our acknowledgement was lost: again, nothing twice
                continue
            if kind == "S":
                if len(data) > 5:
                    self.qctl = data[5]
                self.check_length = 1
                self.answer(seq, "Y", self.OUR_INIT)
                sender_check = chr(data[7]) if len(data) > 7 else "1"
                self.check_length = 3 if sender_check == "3" else 1
                if sender_check != "3":
                    self.fault("the sender did not take block check 3")
            elif kind == "F":
                self.name = self.decode(data).decode("latin-1")
                if not (self.name[:1].isalpha() and self.name.isalnum() and self.name.isascii()):
                    self.fault("%r is not a name the calculator takes" % self.name)
                self.answer(seq, "Y")
            elif kind == "D":
                if self.stop_after is not None and self.data_packets >= self.stop_after:
                    while True:  # the calculator is gone: hear nothing more
                        self.line.byte()
                self.data += self.decode(data)
                self.data_packets += 1
                self.answer(seq, "Y")
            elif kind == "Z":
                with open(os.path.join(self.folder, self.name), "wb") as out:
                    out.write(self.data)
                self.answer(seq, "Y")
            elif kind == "B":
                self.answer(seq, "Y")
                return 1 if self.faults else 0
            elif kind == "E":
                self.fault("the sender gave up: " + self.decode(data).decode("latin-1"))
                return 1
            else:
                self.fault("a %s packet, which RECV does not take" % kind)
                self.answer(seq, "Y")
            self.last_seq = seq


def xmodem(line, path, stop_after):
    received = bytearray()
    blocks = 0
    while True:
        first = line.byte(1.0) if blocks == 0 else line.byte()
        if first is None:
            line.write(bytes([NAK]))  # the receiver asks until the sender starts
            continue
        if first == EOT:
            line.write(bytes([ACK]))
            with open(path, "wb") as out:
                out.write(received)
            return 0
        if first != SOH:
            continue
        block = bytes(line.byte() for _ in range(131))
        if blocks >= stop_after:
            while True:
                line.byte()
        received += block[2:130]
        blocks += 1
        line.write(bytes([ACK]))


def main(argv):
    stop_after = None
    if "--stop-after" in argv:
        at = argv.index("--stop-after")
        stop_after = int(argv[at + 1])
        del argv[at:at + 2]
    mode, port, target = argv[1:4]
    line = Line(port)
    try:
        if mode == "kermit":
            return KermitReceiver(line, target, stop_after).run()
        return xmodem(line, target, stop_after if stop_after is not None else 1 << 30)
    except TimeoutError as error:
        print("stand-in:", error, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
