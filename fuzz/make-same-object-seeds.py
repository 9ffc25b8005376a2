#!/usr/bin/env python3
# make-same-object-seeds.py — writes the padded seed of fuzz_same_object: a 4-plane run-length
# picture of 16-byte lines whose header says 100 pixels, busy bits in the padding too.
import random
import sys

random.seed(7)
header = bytearray(128)
header[0:4] = bytes([10, 5, 1, 1])
header[8:10] = (99).to_bytes(2, "little")   # Xmax
header[10:12] = (19).to_bytes(2, "little")  # Ymax
header[65] = 4
header[66:68] = (16).to_bytes(2, "little")
data = bytearray()
for _ in range(20 * 4 * 16):
    byte = random.randrange(256)
    if byte >= 0xC0:
        data.append(0xC1)  # a run of one, as a literal this high cannot stand alone
    data.append(byte)
folder = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/fuzz_same_object"
with open(folder + "/padded.pcx", "wb") as out:
    out.write(header + data)
