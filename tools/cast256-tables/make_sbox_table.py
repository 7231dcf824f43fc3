#!/usr/bin/env python3
"""Turns the published CAST-256 S-box listing into the C++ table the cipher uses.

Usage: make_sbox_table.py <sbox listing> <output .cpp>

The listing has four sections headed S1..S4, 256 words each in hex, eight to a
line; lines starting with '#' are comments, and the header comments carry the
SHA-256 of the four boxes, which is checked before anything is written. Run by
hand when the table must be made again; the build never runs it.
"""
import hashlib
import re
import sys


def read_boxes(path):
    boxes, current, digest = {}, None, None
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line.startswith("#"):
                m = re.match(r"#\s+([0-9a-f]{64})\s*$", line)
                if m and digest is None:
                    digest = m.group(1)
                continue
            if not line:
                continue
            if re.fullmatch(r"S[1-4]", line):
                current = line
                boxes[current] = []
                continue
            if current is None:
                raise SystemExit("word before the first section header")
            boxes[current].extend(int(w, 16) for w in line.split())
    names = ["S1", "S2", "S3", "S4"]
    if sorted(boxes) != names or any(len(boxes[n]) != 256 for n in names):
        raise SystemExit("expected four boxes of 256 words")
    blob = b"".join(w.to_bytes(4, "big") for n in names for w in boxes[n])
    if digest is not None and hashlib.sha256(blob).hexdigest() != digest:
        raise SystemExit("S-box digest does not match the listing's header")
    return [boxes[n] for n in names]


def write_table(boxes, path):
    out = [
        "// CAST-256 S-boxes S1..S4 (the CAST-128 boxes of RFC 2144, used unchanged by",
        "// RFC 2612). Made by tools/cast256-tables/make_sbox_table.py; do not edit.",
        '#include "Cast256Tables.h"',
        "",
        "namespace cast256::detail",
        "{",
        "",
        "// clang-format off",
        "const uint32_t kSBox[4][256] = {",
    ]
    for box in boxes:
        out.append("    {")
        for i in range(0, 256, 6):
            words = ", ".join("0x%08x" % w for w in box[i:i + 6])
            out.append("        " + words + ",")
        out.append("    },")
    out += ["};", "// clang-format on", "", "} // namespace cast256::detail", ""]
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    write_table(read_boxes(sys.argv[1]), sys.argv[2])
