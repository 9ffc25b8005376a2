#!/usr/bin/env python3
"""A serial line paced as a real one, for the transfer benchmark.

paced_line.py PORT FAR RATE: makes two pseudo-terminals, links PORT and FAR to them, and passes
the bytes between them in both directions at RATE bytes a second each way (960 is 9600 bps with
a start and a stop bit), until it is ended.
"""
import os
import select
import signal
import sys
import time
import tty


def pty_end(link):
    master, slave = os.openpty()
    tty.setraw(slave)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    return master, slave  # the slave stays open here, so the far program's close is no hang-up


def main(argv):
    port_link, far_link, rate = argv[1], argv[2], float(argv[3])
    port, port_slave = pty_end(port_link)
    far, far_slave = pty_end(far_link)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    queues = {port: bytearray(), far: bytearray()}  # what waits to go out of each master
    other = {port: far, far: port}
    sent_at = {port: time.monotonic(), far: time.monotonic()}
    try:
        while True:
            select.select([port, far], [], [], 0.002)
            for source in (port, far):
                try:
                    readable = select.select([source], [], [], 0)[0]
                    if readable:
                        queues[other[source]] += os.read(source, 4096)
                except OSError:
                    pass
            now = time.monotonic()
            for target in (port, far):
                queue = queues[target]
                if not queue:
                    sent_at[target] = now
                    continue
                due = int((now - sent_at[target]) * rate)
                if due <= 0:
                    continue
                chunk = bytes(queue[:due])
                os.write(target, chunk)
                del queue[:len(chunk)]
                sent_at[target] += len(chunk) / rate
    finally:
        for link in (port_link, far_link):
            if os.path.islink(link):
                os.unlink(link)
        for fd in (port, port_slave, far, far_slave):
            os.close(fd)


if __name__ == "__main__":
    main(sys.argv)
