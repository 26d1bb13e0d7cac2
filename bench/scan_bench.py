#!/usr/bin/env python3
"""Measures the message base scan on a synthetic LinFBB message base.

Builds a base of many messages (lower-case file names as the real BBS writes them,
some carrying 7PLUS parts), runs tarvo over it and prints its time next to the time
`cat` takes to read the same message files; then its peak memory for one 100 MB
message. Run by hand:  python3 bench/scan_bench.py [build/tarvo] [messages]
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TARVO = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "tarvo"))
COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 30000
TOOLS = os.path.join(HERE, "..", "tests", "tools")


def record(number, sender):
    r = bytearray(194)
    r[0] = ord("P")
    r[2:6] = struct.pack("<i", number)
    r[62:62 + len(sender)] = sender.encode()
    return bytes(r)


def make_base(root, numbers, body_of):
    for d in ("fbb/system", "tarvo/parts", "tarvo/decoded") + tuple(f"fbb/mail/mail{i}" for i in range(10)):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    with open(os.path.join(root, "fbb/system/dirmes.sys"), "wb") as dirmes:
        for n in numbers:
            dirmes.write(record(n, "QQ1AB"))
            with open(os.path.join(root, f"fbb/mail/mail{n % 10}/m_{n:06d}.mes"), "wb") as m:
                body_of(n, m)
    with open(os.path.join(root, "tarvo/tarvo.cfg"), "w") as cfg:
        cfg.write("QQ0BBS\nQQ0SYS\nSysop\n0\nC:\\TARVO\\PARTS\nC:\\TARVO\\DECODED\n"
                  "C:\\FBB\\MAIL\nC:\\FBB\\MAIL\\MAIL.IN\nC:\\TARVO\n9999\nN\n")
    with open(os.path.join(root, "tarvo/tarvo.ptr"), "w") as ptr:
        ptr.write("0\n")


def run_tarvo(root):
    """Runs one job; returns its seconds and its own peak resident memory in MiB."""
    # No decoder or scanner on PATH: the figure is the scan, not the stand-ins.
    env = dict(os.environ, TARVO_DRIVE_C=root, PATH="/usr/bin:/bin")
    out_path = os.path.join(root, "screen.txt")
    start = time.monotonic()
    with open(out_path, "wb") as out:
        child = subprocess.Popen([TARVO], cwd=os.path.join(root, "tarvo"), env=env, stdout=out)
        _, _, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    with open(out_path, "rb") as shown:
        if b"Checking for virusses" not in shown.read():
            sys.exit("tarvo did not complete its scan; see " + out_path)
    return seconds, usage.ru_maxrss / 1024


def main():
    lines = [b"line %03d of an ordinary message on the BBS, nothing to see here\r\n" % i for i in range(40)]
    text = b"".join(lines)
    header = b"".join(lines[:3])
    part = b" go_7+. 001 of 001 F%05d.TXT  0001000 0069 000 (7PLUS v2.2)\r\n" + text

    def body(n, out):
        out.write(header + (part.replace(b"%05d", b"%05d" % n) if n % 100 == 0 else text))

    with tempfile.TemporaryDirectory() as root:
        make_base(root, range(1, COUNT + 1), body)
        mail = os.path.join(root, "fbb/mail")
        files = [os.path.join(mail, d, f) for d in sorted(os.listdir(mail)) for f in os.listdir(os.path.join(mail, d))]
        start = time.monotonic()
        for i in range(0, len(files), 2000):
            subprocess.run(["cat"] + files[i:i + 2000], stdout=subprocess.DEVNULL, check=True)
        cat_time = time.monotonic() - start
        tarvo_time, memory = run_tarvo(root)
        print(f"messages: {COUNT}  tarvo: {tarvo_time:.2f} s  cat of the message files: {cat_time:.2f} s"
              f"  ratio: {tarvo_time / cat_time:.1f}  peak memory: {memory:.1f} MiB")

    with tempfile.TemporaryDirectory() as root:
        line = b"M" * 68 + b"\r\n"

        def big(n, out):
            out.write(b" go_7+. 001 of 001 BIG.TXT  0001000 0069 000 (7PLUS v2.2)\r\n")
            for _ in range(100 * 1024 * 1024 // len(line)):
                out.write(line)

        make_base(root, [1], big)
        seconds, memory = run_tarvo(root)
        # A child's peak counts what it shared with this Python process before exec:
        # /bin/true, started the same way, shows that floor.
        with open(os.devnull, "wb") as null:
            child = subprocess.Popen(["/bin/true"], stdout=null)
            floor = os.wait4(child.pid, 0)[2].ru_maxrss / 1024
        print(f"one 100 MB message: {seconds:.2f} s  peak memory: {memory:.1f} MiB"
              f" (/bin/true started the same way: {floor:.1f} MiB)")


if __name__ == "__main__":
    main()
