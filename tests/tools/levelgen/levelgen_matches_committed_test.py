#!/usr/bin/env python3
"""The committed sample level files are what tools/levelgen writes: the generator runs into a scratch folder,
and each file it writes is compared byte for byte with the file of the same name under the committed levels
folder. A difference (a hand edit of a level file, or a generator change whose output was not committed) fails
the test, which names the file, the line and column of its first difference and both texts of that line.

Usage: levelgen_matches_committed_test.py GENERATOR COMMITTED_LEVELS SCRATCH
"""

import os
import shutil
import subprocess
import sys


def line_at(data, offset):
    """The 1-based line and column of the byte offset, and that line's text (without its line end)."""
    start = data.rfind(b"\n", 0, offset) + 1
    end = data.find(b"\n", offset)
    if end < 0:
        end = len(data)
    return data.count(b"\n", 0, offset) + 1, offset - start + 1, data[start:end].decode("utf-8", "replace")


def first_difference(committed, generated):
    """A description of where the two byte strings first differ, or None when they are equal."""
    if committed == generated:
        return None
    offset = 0
    shorter = min(len(committed), len(generated))
    while offset < shorter and committed[offset] == generated[offset]:
        offset += 1
    line, column, committed_text = line_at(committed, offset)
    generated_text = line_at(generated, offset)[2]
    ends = ""
    if offset == shorter:
        ends = " (the {} file ends there)".format("committed" if len(committed) == shorter else "generated")
    return "line {}, column {} (byte {}){}:\n  committed: {!r}\n  generated: {!r}".format(
        line, column, offset, ends, committed_text, generated_text)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    generator, committed_root, scratch = argv[1:]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    run = subprocess.run([sys.executable, generator, "--levels", scratch], check=False)
    if run.returncode != 0:
        print("FAIL: the generator exited with {}".format(run.returncode))
        return 1
    written = sorted(os.path.relpath(os.path.join(folder, name), scratch)
                     for folder, _, names in os.walk(scratch) for name in names)
    if not written:
        print("FAIL: the generator wrote no level file into {}".format(scratch))
        return 1
    failures = 0
    for name in written:
        committed_path = os.path.join(committed_root, name)
        with open(os.path.join(scratch, name), "rb") as generated_file:
            generated = generated_file.read()
        if not os.path.isfile(committed_path):
            print("FAIL: {} is written by the generator but not committed".format(name))
            failures += 1
            continue
        with open(committed_path, "rb") as committed_file:
            difference = first_difference(committed_file.read(), generated)
        if difference is None:
            print("ok: {} is what the generator writes ({} bytes)".format(name, len(generated)))
        else:
            print("FAIL: {} differs from what the generator writes, first at {}".format(name, difference))
            failures += 1
    if failures:
        print("The generated files are kept in {}. Run tools/levelgen/levelgen.py to write the level files "
              "again, or change the generator.".format(scratch))
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
