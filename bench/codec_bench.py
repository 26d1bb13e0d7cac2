#!/usr/bin/env python3
"""Measures the 7plus codec: encode and decode throughput in MB/s, the peak memory of
each, and the making of correction files, on the 1 MB file of the golden corpus (117
parts) and on the largest file the format holds (255 parts of 512 lines, 8 MB), clean and
with damaged lines. Beside each time stands `cat` copying the same bytes (what the step
reads, into one file in the same directory): the floor any program that touches those
bytes stands on.

Run by hand:  python3 bench/codec_bench.py [build/7plus] [repeats]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SEVENPLUS = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "7plus"))
REPEATS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
MASK = (1 << 64) - 1
GNU_TIME = "/usr/bin/time"


def splitmix64(seed, size):
    out = bytearray()
    state = seed
    while len(out) < size:
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        z ^= z >> 31
        out += z.to_bytes(8, "little")
    return bytes(out[:size])


def run(args, cwd):
    """Exit code, wall time and peak memory (kB, None without GNU time) of one run.

    A child of this script starts as a copy of the Python process, and its peak memory
    would count that copy; GNU time, a small program, starts 7plus afresh."""
    argv = [SEVENPLUS] + args
    report = None
    if os.path.exists(GNU_TIME):
        fd, report = tempfile.mkstemp()
        os.close(fd)
        argv = [GNU_TIME, "-q", "-f", "%M", "-o", report] + argv
    start = time.perf_counter()
    rc = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ, TZ="UTC")).returncode
    took = time.perf_counter() - start
    peak = None
    if report:
        with open(report) as f:
            text = f.read().split()
        os.unlink(report)
        peak = int(text[-1]) if text else None
    return rc, took, peak


def cat(inputs, cwd):
    """Best wall time of `cat INPUTS > out` in `cwd`, over REPEATS runs."""
    best = None
    out = os.path.join(cwd, ".cat-out")
    for _ in range(REPEATS):
        with open(out, "wb") as f:
            start = time.perf_counter()
            subprocess.run(["cat"] + inputs, cwd=cwd, stdout=f, check=True)
            took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    os.unlink(out)
    return best


def garble(path, every):
    """Three characters changed in every `every`th code line."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    for i in range(2, len(lines) - 2, every):
        line = bytearray(lines[i])
        if len(line) == 69:
            for col in (5, 20, 40):
                line[col] = 0x21 if line[col] != 0x21 else 0x22
        lines[i] = bytes(line)
    with open(path, "wb") as f:
        f.write(b"\n".join(lines))


def measure(label, size, lines_per_part, damage_every=0):
    root = tempfile.mkdtemp(prefix="codec-bench-")
    try:
        orig, parts, decoded = (os.path.join(root, d) for d in ("orig", "parts", "decoded"))
        for d in (orig, parts, decoded):
            os.mkdir(d)
        data = splitmix64(1, size)
        with open(os.path.join(orig, "BIG.DAT"), "wb") as f:
            f.write(data)
        args = ["BIG.DAT", "-y"] + (["-s", str(lines_per_part)] if lines_per_part else [])
        enc = []
        for _ in range(REPEATS):
            rc, took, _ = run(args, orig)
            assert rc == 0, f"encoder exit {rc}"
            enc.append(took)
        names = sorted(n for n in os.listdir(orig) if n != "BIG.DAT")
        for n in names:
            shutil.copy(os.path.join(orig, n), parts)
            if damage_every:
                garble(os.path.join(parts, n), damage_every)
        dec, peak = [], 0
        want = 11 if damage_every else 0
        for _ in range(REPEATS):
            rc, took, mem = run([os.path.join(parts, names[0]), "-y"], decoded)
            assert rc == want, f"decoder exit {rc}"
            dec.append(took)
            peak = max(peak, mem or 0)
        enc_peak = max((run(args, orig)[2] or 0) for _ in range(2))
        cat_enc = cat(["BIG.DAT"], orig)
        cat_dec = cat([os.path.join(parts, n) for n in names], decoded)
        mb = size / 1e6
        print(f"{label:34s} {len(names):3d} parts")
        print(f"    encode {mb / min(enc):7.1f} MB/s ({min(enc) * 1000:6.1f} ms, cat {cat_enc * 1000:6.1f} ms)"
              + (f"  peak {enc_peak / 1024:.1f} MB" if enc_peak else ""))
        print(f"    decode {mb / min(dec):7.1f} MB/s ({min(dec) * 1000:6.1f} ms, cat {cat_dec * 1000:6.1f} ms)"
              + (f"  peak {peak / 1024:.1f} MB" if peak else ""))
        if damage_every:
            # The sender's side: correction files for the report, from the original.
            shutil.copy(os.path.join(decoded, "big.err"), orig)
            cor = []
            for _ in range(REPEATS):
                rc, took, _ = run(["big.err", "-y"], orig)
                assert rc == 0, f"correction exit {rc}"
                cor.append(took)
            made = sorted(n for n in os.listdir(orig) if n.startswith("big.c"))
            cat_cor = cat(["BIG.DAT", "big.err"], orig)
            print(f"    correction files: {len(made)} in {min(cor) * 1000:6.1f} ms (cat {cat_cor * 1000:6.1f} ms)")
    finally:
        shutil.rmtree(root)


def main():
    if not os.path.exists(SEVENPLUS):
        sys.exit(f"no 7plus at {SEVENPLUS}; build it first")
    floor = run([], "/")[2]
    print(f"{SEVENPLUS}, best of {REPEATS} runs"
          + (f"; peak memory of 7plus doing nothing: {floor / 1024:.1f} MB" if floor else ""))
    measure("corpus large_1mb (1 MB)", 1000000, 0)
    measure("1 MB, every 10th line damaged", 1000000, 0, damage_every=10)
    measure("1 MB, every 2nd line damaged", 1000000, 0, damage_every=2)
    measure("largest file (255 x 512 lines)", 255 * 512 * 62, 512)


if __name__ == "__main__":
    main()
