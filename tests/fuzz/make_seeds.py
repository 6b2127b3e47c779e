#!/usr/bin/env python3
"""Writes the seed corpora tests/fuzz/corpus/<target>/ in the input layouts of
fuzz_entries.h: the example jobs of examples/*.ans with their data files, and
the format texts, free-format values and fields of the engine's edge cases.
Run it again after changing the examples or the layouts; it rewrites the seeds."""

import hashlib
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CORPUS = os.path.join(HERE, "corpus")


def write_seeds(target, seeds):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.startswith("seed-"):
            os.remove(os.path.join(folder, old))
    for name, data in seeds:
        slug = re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_")[:40]
        digest = hashlib.sha1(data).hexdigest()[:8]
        with open(os.path.join(folder, f"seed-{slug}-{digest}"), "wb") as f:
            f.write(data)
    print(f"{target}: {len(seeds)} seeds")


# ---- format_read: [flags] [count]{statements} format-text LF data-file-bytes

FORMATS = [
    "(20I4)", "(5X,10I3)", "(I3,T1,I3)", "(10I4/10I4)", "(10(I3,1X))", "(3I4)",
    "(I3,(2X))", "((2X),I5)", "(I3, I 4)", "(I2 3I4)", "(F8.2)", "(I5,'x')", "(I0)",
    "(X)", "(0I3)", "(I3.5)", "(F8)", "(2/)", "(I3,3)", "(I3,,I4)", "(I3", "(BY)",
    "(5I3,Q)", "(3I3,Q)", "(" * 18 + "I3" + ")" * 18, "(I99999999999)", "(5I4,\\)",
    "(5I4,$)", "(BZ,4I4)", "(BN,4I4)", "(TL3,I4)", "(TR2,I3)", "(T5,I2,T1,I2)",
    "(Z8)", "(2Z4)", "(A4)", "(2A2)", "(I4,:,'x')", "(1P,I4)", "(-2P,I4)", "(+3PI4)",
    "(SP,I4)", "(SS,S,I4)", "(3(I2,2X),/)", "(4H abc,I3)", "(2HI3)", "(T0,I3)",
    "(T200,I3)", "(I3.2)", "(E10.3E2)", "(G10.2)", "(L2)", "(D8.3)", "(1X,I2,TL2,I3)",
    "(2(I2,1X),(I3))", "(I3/)", "(/I3)", "(I3,'it''s')", "('unclosed", "(I2)junk",
    "(00000000000000001I2)", "(2000000000X,I3)", "(I32767)", "(3(2(I1,1X)))", "I3",
    " (I3)", "(,I3)", "(I3,)", "(I3:I3)", "(T1,I2,T1,I2,T1,I2)", "(TL1,I2)",
    "(I121)", "(121X,I2)",
]

FIELD_DATA = [
    "  12  7 -3  4 99\r\n 5 6 7 8 9 10 11 12 13 14\r\n",
    "    \r\n  12\r\n12  \r\n1 2 \r\n-  7\r\n-   \r\n12.5\r\n12\r\n1,23\r\n",
    "16#FF 2#101 #1F 37#1\r\n2147483647 2147483648\r\n",
    "1234567890123456789012345678901234567890\n1234567890\n",
    "ab\tcd,1,2,3\r\n\x1a",
    "1 2 3\rignored\n4 5 6\n",
    "0000001 000\n-0\n+\n",
    "",
]


def format_read_seeds():
    seeds = []
    for i, text in enumerate(FORMATS):
        for j, data in enumerate(FIELD_DATA[:3] if i % 2 == 0 else FIELD_DATA[3:]):
            statements = 1 + (i + j) % 4
            flags = (statements - 1) | (4 if (i + j) % 3 == 0 else 0)
            counts = bytes([(3, 5, 19, 0)[(i + j + s) % 4] for s in range(statements)])
            body = bytes([flags]) + counts + text.encode() + b"\n" + data.encode("latin-1")
            seeds.append((f"{text} {j}", body))
    return seeds


# ---- free_read: [flags] [statements] [kind]{statements} [length lo] [length hi] stdin file

INTEGER_TEXTS = [
    "12 7", "12,7", "12 , 7", "12\n7", "1,,3", ",", "3*5", "3* 5", "0*5", "-2*5", "*5",
    "2*3*4", "1 2 / 9", "5 6 7 8 9\n10", "y", "3.5", "'y'", "(1,2)", "16#1F", "#FF",
    "2#101", "-", "37#1", "2147483647", "2147483648", "-2147483648", "16#FFFFFFFF",
    "16#100000000", "2#1#1", "12-", "3E2", "\n\n   \n4", "1\t2\t3", "12\r7\n8",
    "70000*1", "65535*2 3", "'it''s' 4", "(1,\n2) 5", "x" * 300, "1\x1a\r\n",
]

REAL_TEXTS = [
    ".5", "5.", "+1.5E-3", "1.5d2", "1.5+2", "1.5E", "1,5", "1e400", "1e-400", "-0",
    "..", "1.2.3", "E5", "-.", "1#2", "0.1234567890123456789012345", "1.5-3", "2*.25",
    ".15 .15 .15 .15 .15 .125 .125", "1" * 120, "1e308 1.8e308", "4.9e-324 2e-330",
    "1.5D+2 1.5e-2", "+", "3*", "1/2", "'x'",
]


def free_read_seed(flags, statements, stdin, file_data):
    return bytes([flags, len(statements) - 1]) + bytes(statements) + \
        struct.pack("<H", len(stdin)) + stdin + file_data


def free_read_seeds():
    seeds = []
    for i, text in enumerate(INTEGER_TEXTS):
        data = text.encode("latin-1") + b"\n"
        n = 3 if i % 3 else 4
        kinds = [n - 1, (n - 1) | 0x20, 0x40 | 0]
        seeds.append((f"int {text}", free_read_seed(i & 3, kinds, data, data)))
    for i, text in enumerate(REAL_TEXTS):
        data = text.encode() + b"\n"
        n = 2 if i % 2 else 7
        kinds = [0x80 | (n - 1), 0x80 | 0x40 | 0x20 | (n - 1)]
        seeds.append((f"real {text}", free_read_seed(i & 3, kinds, data, data)))
    table = open(os.path.join(ROOT, "examples", "table7.dat"), "rb").read()
    seeds.append(("table7 rows", free_read_seed(0, [0x40 | 6] * 5, b".15 .15 .15 .15 .15 .125 .125\n", table)))
    seeds.append(("distribution then rows", free_read_seed(
        1, [0x80 | 2, 2, 2], b"42 10 48\n38 12 50\n64, 8, 28\n", b"")))
    seeds.append(("terminal long line", free_read_seed(1, [19], b"1 " * 70 + b"\r\n", b"")))
    return seeds


# ---- whole_job: [flags] [length lo] [length hi] standard-input-bytes data.txt-bytes

def whole_job_seed(flags, answers, data_file=b""):
    return bytes([flags]) + struct.pack("<H", len(answers)) + answers + data_file


def job(title, source, names, size, kind, data_format, values, rows=()):
    lines = [title, str(source)] + list(names) + [size, str(kind), data_format, values] + list(rows)
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def whole_job_seeds():
    examples = os.path.join(ROOT, "examples")
    seeds = []
    datafiles = {}
    for name in os.listdir(examples):
        if not name.endswith(".ans"):
            datafiles[name] = open(os.path.join(examples, name), "rb").read()
    for name in sorted(os.listdir(examples)):
        if not name.endswith(".ans"):
            continue
        answers = open(os.path.join(examples, name), "rb").read()
        data_file = b""
        for data_name, contents in datafiles.items():
            if data_name.encode() in answers:
                answers = answers.replace(data_name.encode(), b"data.txt")
                data_file = contents
        seeds.append((name, whole_job_seed(0, answers, data_file)))
        seeds.append((name + " crlf terminal", whole_job_seed(
            0x07, answers.replace(b"\n", b"\r\n"), data_file)))

    towns = datafiles.get("towns.dat", b"  52  18  30\r\n  47  25  28\r\n")
    table7 = datafiles.get("table7.dat", b"1 2 3 4 5 6 7\r\n")
    dist3 = ".3 .3 .4"
    keyboard_rows = ["42 10 48", "38 12 50"]
    variants = [
        ("zero rows", 0, job("T", 0, ["k.lst"], "0 3", 1, "", dist3, ["1 2 3"])),
        ("21 columns", 0, job("T", 0, ["k.lst"], "2 21", 1, "", dist3)),
        ("one column", 0, job("T", 0, ["k.lst"], "2 1", 1, "", dist3)),
        ("zero rows 30 columns", 0, job("T", 0, ["k.lst"], "0 30", 1, "", dist3)),
        ("probabilities off", 0x10, job("T", 0, ["k.lst"], "1 3", 1, "", ".5 .5 .5", ["1 2 3"])),
        ("probabilities nearly off", 0, job("T", 0, ["k.lst"], "1 3", 1, "", ".3 .3 .42", ["1 2 3"])),
        ("frequencies", 0, job("T", 0, ["k.lst"], "2 3", 0, "", "1 2 3", keyboard_rows)),
        ("listing is echo file", 0, job("T", 0, ["peltecho.fil"], "2 3", 1, "", dist3)),
        ("listing is results", 0, job("T", 0, ["peltovar.res"], "2 3", 1, "", dist3)),
        ("listing is data file", 0, job("T", 1, ["data.txt", " DATA.TXT "], "2 3", 1, "", dist3)),
        ("listing on console", 0, job("T", 0, ["CON"], "2 3", 1, "", dist3, keyboard_rows)),
        ("listing on nul", 0, job("T", 0, ["nul.lst"], "2 3", 1, "", dist3, keyboard_rows)),
        ("listing user", 0x02, job("T", 0, ["user"], "2 3", 1, "", dist3, keyboard_rows)),
        ("blank names with argument", 0x08, job("T", 1, ["", "", "out.lst"], "2 3", 1, "", dist3)),
        ("blank listing prompt", 0x00, job("T", 0, ["", "", "x.lst"], "2 3", 1, "", dist3, keyboard_rows)),
        ("blank listing terminal", 0x01, job("T", 0, ["", "k.lst"], "2 3", 1, "", dist3, keyboard_rows)),
        ("missing data file", 0x20, job("T", 1, ["data.txt", "k.lst"], "2 3", 1, "", dist3)),
        ("locked data file", 0x40, job("T", 1, ["locked.dat", "k.lst"], "2 3", 1, "", dist3)),
        ("old files kept", 0x10, job("T", 0, ["old.lst"], "2 3", 1, "", dist3)),
        ("end of input in dialog", 0, b"Title only\r\n0\r\n"),
        ("ctrl-z at keyboard", 0x01, b"T\r\n0\r\nk.lst\r\n2 3\r\n1\r\n\r\n.3 .3 .4\r\n1 2\x1a\r\n"),
        ("long typed line", 0x01, job("x" * 140, 0, ["k.lst"], "1 3", 1, "", dist3, ["1 2 3"])),
        ("free format user text", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "3I4", "1 1 1")),
        ("format 3I4 for 5", 0, job("T", 1, ["data.txt", "k.lst"], "2 5", 0, "(3I4)", "1 1 1 1 1")),
        ("format reversion", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "((2X),I5)", "1 1 1")),
        ("format no data", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "(I3,(2X))", "1 1 1")),
        ("format Q after", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "(5I3,Q)", "1 1 1")),
        ("format Q used", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "(3I3,Q)", "1 1 1")),
        ("format no advance", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "(3I4,\\)", "1 1 1")),
        ("format I0", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "(I0)", "1 1 1")),
        ("format positioned", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "(T5,I4,T1,I4,TR4,I4)", "1 1 1")),
        ("format blank zero", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "(BZ,3I4)", "1 1 1")),
        ("format error", 0, job("T", 1, ["data.txt", "k.lst"], "4 3", 0, "(I3,,I4)", "1 1 1")),
        ("many rows", 0, job("T", 1, ["data.txt", "k.lst"], "3000 2", 0, "", "1 1")),
        ("too large", 0, job("T", 0, ["k.lst"], "100000 20", 1, "", dist3)),
        ("seven columns block layout", 0, job("T", 1, ["data.txt", "k.lst"], "5 7", 1, "",
                                            ".15 .15 .15 .15 .15 .125 .125")),
        ("twenty columns", 0, job("T", 0, ["k.lst"], "1 20", 0, "", " ".join(["1"] * 20),
                                  [" ".join(str(i * 7) for i in range(20))])),
        ("two columns", 0, job("T", 0, ["k.lst"], "2 2", 0, "", "1 3", ["0 0", "100000 1"])),
        ("four columns", 0, job("T", 0, ["k.lst"], "1 4", 0, "", "1 1 1 1", ["0 0 0 0"])),
        ("five columns", 0, job("T", 0, ["k.lst"], "1 5", 0, "", "0 0 0 0 0", ["9 9 9 9 9"])),
        ("repeat counts", 0, job("T", 0, ["k.lst"], "2 3", 0, "", "3*1", ["3*", "2*5 7"])),
        ("radix values", 0, job("T", 0, ["k.lst"], "1 3", 0, "", "16#1F 2#101 #FF", ["16#7FFFFFFF 1 1"])),
        ("device names", 0, job("T", 1, ["prn", "aux.txt"], "1 3", 1, "", dist3)),
        ("code page text", 0x06, job("T\x81\xc4\xb3\xda", 0, ["k.lst"], "1 3", 1, "", dist3, ["1 2 3"])),
    ]
    for name, flags, answers in variants:
        data_file = table7 if "block" in name else towns
        if name == "many rows":
            data_file = b"1 2\n" * 3000
        seeds.append((name, whole_job_seed(flags, answers, data_file)))
    return seeds


# ---- digits: [double, 8 bytes little-endian] [kind] [w lo] [w hi] [d lo] [d hi] [e]
#              [scale lo] [scale hi] [flags]

# Doubles of the report and the edges of the digit generator's cases: ties at
# the field's last place and at the 17th digit, values just below a tie, runs
# of nines, the edges of the fast cases' magnitudes, zeros, the extremes.
DIGIT_VALUES = [
    0.25, 0.5, -0.534, 2.675, 0.125, -0.125, 0.12499999999999999, 1.005, 99.995, 9.995,
    3.8399999141693115, 523.0, 33580.93, -1.7320508075688772, 0.0004, 0.0625, 1e6, 999999.999,
    1234567890123456.5, 1e15 + 0.5, 1e16, 1e22, 1e23, 2.0 ** 28 / 1000, 2.0 ** 64, 1e-17, 5e-18,
    0.0, -0.0, 1e-300, 5e-324, 1.7976931348623157e308, float("inf"), float("-inf"), float("nan"),
]

# (kind, w, d, e, scale): the report's fields, the list-directed form, and the
# edges of the layouts (no decimals, wide fields, fields past the 260 characters).
DIGIT_FIELDS = [
    (0, 6, 2, 2, 0), (0, 8, 2, 2, 0), (0, 10, 3, 2, 0), (0, 6, 3, 2, 0), (0, 5, 2, 2, 0),
    (0, 3, 0, 2, 0), (0, 8, 2, 2, 2), (0, 8, 2, 2, -3), (0, 26, 20, 2, 0), (0, 300, 258, 2, 0),
    (1, 12, 4, 2, 0), (1, 12, 4, 2, 2), (1, 10, 3, 3, 0), (2, 10, 3, 2, -1), (3, 10, 3, 2, 0),
    (3, 12, 3, 3, 1), (4, 0, 0, 0, 0),
]


def digits_seeds():
    seeds = []
    for i, value in enumerate(DIGIT_VALUES):
        for j, (kind, w, d, e, scale) in enumerate(DIGIT_FIELDS):
            if (i + j) % 3 != 0 and kind != 0:
                continue
            flags = 1 if (i + j) % 7 == 0 else 0
            body = struct.pack("<dBHHBhB", value, kind, w, d, e, scale, flags)
            seeds.append((f"{value!r} {kind} {w} {d} {e} {scale} {flags}", body))
    return seeds


def main():
    write_seeds("format_read", format_read_seeds())
    write_seeds("free_read", free_read_seeds())
    write_seeds("whole_job", whole_job_seeds())
    write_seeds("digits", digits_seeds())
    return 0


if __name__ == "__main__":
    sys.exit(main())
