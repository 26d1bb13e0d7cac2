#!/usr/bin/env python3
"""Times the job on synthetic LinFBB message bases, side by side with plain reads.

Every world is built at its base size, at twice and at four times that size (the ratio
of each time to the one before shows whether the job stays linear). Each timed run of the job must complete:
its job log written, its scan pointer moved to the last record. Job runs alternate
with `cat` of the same message files, with a one-process read of them (open, read,
close in this process: the read floor) and with a one-process read that also writes every
part once and syncs once (the read-write-sync floor; `cp` of the file for the long line),
so that a busy machine slows them all alike; the purge alternates with `find -mtime +N
-delete` of the same parts (the purge floor) and the run with nothing new with /bin/true and
the scanner stand-in, each started alone (the idle floor: starting the scanner is what such a
run must do); the resets stay out of every timing; the minimum and the median of each are
printed with their ratios. The job's own peak memory comes from
its resource usage, taken by the small launcher bench/run_measured.cc (a child started
straight from Python would show Python's memory).

Worlds:
  distinct   30,000 directory records, 20,000 lower-case message files, every tenth
             with a part of its own name (part 2 of 2, so no decoder runs)
  one-name   the same, every part of one name
  decode     2,000 first parts waiting in the parts directory, a decoder stand-in
             that does nothing; nothing new to scan
  real-decode  500 single-part files waiting in the parts directory, encoded by the
             job's own 7plus, which decodes them: every decoder command deletes a part
             and writes a file; beside it, the same decoder started on each part alone
  purge      4,000 old parts for the purge; nothing new to scan
  idle       30,000 directory records, nothing new to scan
  long-line  one message of one line, 100 MB at the base size, a part marker at its start

The decoder (but in real-decode) and scanner are stand-ins on the world's PATH: the
scanner writes a clean report, so every run completes.

Run by hand from the source tree after building:
  python3 bench/scan_bench.py [build/tarvo] [--runs N] [--worlds distinct,idle,...] [--scales 1,2,4]
"""
import argparse
import concurrent.futures
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DAY = 86400

SETTINGS = ("QQ0BBS", "QQ0SYS", "Sysop", "0", "C:\\TARVO\\PARTS", "C:\\TARVO\\DECODED",
            "C:\\FBB\\MAIL", "C:\\FBB\\MAIL\\MAIL.IN", "C:\\TARVO", "{days}", "N")

LINES = [b"line %03d of an ordinary message on the BBS, nothing to see here\r\n" % i for i in range(40)]
TEXT = b"".join(LINES)
HEADER = b"".join(LINES[:3])
PART = b" go_7+. 002 of 002 %s.TXT  0001000 0069 000 (7PLUS v2.2)\r\n" + TEXT


def record(number, kind=b"P", sender=b"QQ1AB"):
    r = bytearray(194)
    r[0:1] = kind
    r[2:6] = struct.pack("<i", number)
    r[62:62 + len(sender)] = sender
    return bytes(r)


class World:
    """A BBS tree in a temporary directory, put back into its starting state before each run."""

    def __init__(self, name, root, records, pointer, last, days=9999):
        self.name, self.root, self.pointer, self.last = name, root, pointer, last
        self.days = days
        self.purges = False  # whether the parts waiting are old enough to go
        self.idle = False    # nothing new: the run reads the pointer's tail and starts the scanner
        self.message_files = []
        self.part_messages = []  # those holding a part: the floor writes each once
        self.restore_parts = lambda: None
        self.decodes = 0     # files the real decoder must have decoded
        for d in ("fbb/system", "tarvo/parts", "tarvo/decoded", "bin") + tuple(f"fbb/mail/mail{i}" for i in range(10)):
            os.makedirs(os.path.join(root, d), exist_ok=True)
        with open(self.path("fbb/system/dirmes.sys"), "wb") as dirmes:
            dirmes.write(records)
        with open(self.path("tarvo/tarvo.cfg"), "w") as cfg:
            cfg.write("\n".join(SETTINGS).format(days=days) + "\n")
        os.symlink("/bin/true", self.path("bin/7plus"))
        with open(self.path("bin/SCAN"), "w") as scan:
            scan.write("#!/bin/sh\n# SCAN target /NOMEM /NOPAUSE /REPORT report: always clean\n"
                       "printf 'Scanning %s\\r\\n No viruses found.\\r\\n' \"$1\" > \"$5\"\n")
        os.chmod(self.path("bin/SCAN"), 0o755)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def message(self, number, body):
        name = self.path(f"fbb/mail/mail{number % 10}/m_{number:06d}.mes")
        with open(name, "wb") as m:
            m.write(body)
        self.message_files.append(name)

    def reset(self):
        for d in ("tarvo/parts", "tarvo/decoded"):
            shutil.rmtree(self.path(d))
            os.makedirs(self.path(d))
        self.restore_parts()
        for f in ("tarvo/tarvo.log", "tarvo/tarvo.ref", "tarvo/scan.log", "fbb/mail/mail.in"):
            if os.path.exists(self.path(f)):
                os.remove(self.path(f))
        with open(self.path("tarvo/tarvo.ptr"), "wb") as ptr:
            ptr.write(b" %d \r\n" % self.pointer)  # as the run before wrote it
        # On a BBS the waiting files were written long before the run: the job's one sync
        # must not pay for the world just written.
        os.sync()

    def check_completed(self, screen):
        problems = []
        if not os.path.exists(self.path("tarvo/tarvo.log")):
            problems.append("no job log")
        with open(self.path("tarvo/tarvo.ptr"), "rb") as ptr:
            if ptr.read().split() != [str(self.last).encode()]:
                problems.append("scan pointer not at the last record")
        if b"All done." not in screen:
            problems.append("no closing line on the screen")
        if self.decodes and len(os.listdir(self.path("tarvo/decoded"))) < self.decodes:
            problems.append("files left undecoded")
        if problems:
            sys.exit(f"{self.name}: the run did not complete ({', '.join(problems)}); world kept in {self.root}")


def scan_world(name, root, scale, one_name):
    """Two records in three with a message file, every tenth message with a part."""
    count = 30000 * scale
    records = bytearray()
    world = World(name, root, b"", 0, count)
    for n in range(1, count + 1):
        if n % 3 == 0:
            records += record(n, kind=b"\0")  # a killed message: no file
            continue
        records += record(n)
        base = b"SAMENAME" if one_name else b"F%07d" % n
        world.message(n, HEADER + (PART % base if n % 10 == 1 else TEXT))
        if n % 10 == 1:
            world.part_messages.append(world.message_files[-1])
    with open(world.path("fbb/system/dirmes.sys"), "wb") as dirmes:
        dirmes.write(records)
    return world


def waiting_parts_world(name, root, count, extension, days, age):
    """Part files already in the parts directory, a few records with nothing new."""
    records = b"".join(record(n) for n in range(1, 11))
    world = World(name, root, records, 10, 10, days=days)
    world.purges = age > days * DAY
    parts = world.path("tarvo/parts")

    def restore():
        stamp = time.time() - age
        for i in range(count):
            f = os.path.join(parts, f"p{i:07d}.{extension}")
            with open(f, "wb") as out:
                out.write(PART % b"X")
            os.utime(f, (stamp, stamp))

    world.restore_parts = restore
    return world


def sevenplus_of(tarvo):
    return os.path.join(os.path.dirname(os.path.abspath(tarvo)), "libexec", "tarvo", "7plus")


def real_decode_world(name, root, count, tarvo):
    """Single-part files encoded by the job's own 7plus, which the job then runs on them."""
    world = waiting_parts_world(name, root, 0, "p01", 9999, 0)
    sevenplus = sevenplus_of(tarvo)
    os.remove(world.path("bin/7plus"))
    os.symlink(sevenplus, world.path("bin/7plus"))
    encoded = world.path("encoded")
    os.makedirs(encoded)

    def encode(i):
        with open(os.path.join(encoded, f"d{i:05d}.txt"), "wb") as t:
            t.write(b"file %05d of the decode world\r\n" % i)
        subprocess.run([sevenplus, f"d{i:05d}.txt", "-y"], cwd=encoded, stdout=subprocess.DEVNULL, check=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        list(pool.map(encode, range(count)))
    parts = world.path("tarvo/parts")

    def restore():
        for i in range(count):
            shutil.copyfile(os.path.join(encoded, f"d{i:05d}.7pl"), os.path.join(parts, f"d{i:05d}.p01"))

    world.restore_parts = restore
    world.decodes = count
    return world


def time_decoders(world):
    """The decoder started on each part alone, as the job starts it, parts put back untimed."""
    world.reset()
    sevenplus = world.path("bin/7plus")
    parts = sorted(os.listdir(world.path("tarvo/parts")))
    start = time.monotonic()
    for p in parts:
        subprocess.run([sevenplus, world.path("tarvo/parts/" + p), "-y", "-k"], cwd=world.path("tarvo/decoded"),
                       stdout=subprocess.DEVNULL, env={"PATH": "/usr/bin:/bin", "LANG": "C"})
    return time.monotonic() - start


def idle_world(name, root, scale):
    count = 30000 * scale
    records = b"".join(record(n) for n in range(1, count + 1))
    world = World(name, root, records, count, count)
    world.idle = True
    return world


def long_line_world(name, root, scale=1):
    world = World(name, root, record(1), 0, 1)
    line = b" go_7+. 002 of 002 BIG.TXT  0001000 0069 000 (7PLUS v2.2) " + b"M" * (100 * 1000 * 1000 * scale)
    world.message(1, line)
    world.part_messages.append(world.message_files[-1])
    return world


class Runner:
    def __init__(self, tarvo, launcher):
        self.tarvo, self.launcher = tarvo, launcher

    def alone(self, world, argv):
        """The wall time of one program started from the launcher, as the job is."""
        report = world.path("usage.txt")
        subprocess.run([self.launcher, report] + argv, cwd=world.path("tarvo"), stdout=subprocess.DEVNULL,
                       env={"PATH": "/usr/bin:/bin", "LANG": "C"}, check=True)
        with open(report) as r:
            return float(r.read().split()[0])

    def idle_floor(self, world):
        """/bin/true and the scanner stand-in, each started alone, as the job starts it."""
        scan = [world.path("bin/SCAN"), world.path("tarvo/decoded") + "/*.*", "/NOMEM", "/NOPAUSE",
                "/REPORT", world.path("floor.log")]
        return self.alone(world, ["/bin/true"]) + self.alone(world, scan)

    def job(self, world):
        world.reset()
        # The world's own stand-ins, not the programs bundled with the job: the clock is
        # for the job alone.
        env = {"TARVO_DRIVE_C": world.root, "TARVO_PROGRAMS": world.path("bin"),
               "PATH": "/usr/bin:/bin", "LANG": "C"}
        report = world.path("usage.txt")
        screen = world.path("screen.txt")
        with open(screen, "wb") as out:
            subprocess.run([self.launcher, report, self.tarvo], cwd=world.path("tarvo"), env=env,
                           stdout=out, check=True)
        with open(report) as r:
            seconds, peak_kib, status = r.read().split()
        with open(screen, "rb") as s:
            world.check_completed(s.read())
        if int(status) != 0:
            sys.exit(f"{world.name}: tarvo ended with wait status {status}")
        return float(seconds), int(peak_kib) / 1024


def time_cat(files):
    start = time.monotonic()
    for i in range(0, len(files), 2000):
        subprocess.run(["cat"] + files[i:i + 2000], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def time_read(files):
    start = time.monotonic()
    for f in files:
        fd = os.open(f, os.O_RDONLY)
        while os.read(fd, 65536):
            pass
        os.close(fd)
    return time.monotonic() - start


def time_read_write_sync(files, parts, scratch):
    """The floor of a full run: every message file read once, every part written once, one sync."""
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    wanted = set(parts)
    start = time.monotonic()
    for i, f in enumerate(files):
        fd = os.open(f, os.O_RDONLY)
        out = os.open(os.path.join(scratch, f"p{i}"), os.O_WRONLY | os.O_CREAT, 0o644) if f in wanted else -1
        while True:
            data = os.read(fd, 65536)
            if not data:
                break
            if out >= 0:
                os.write(out, data)
        os.close(fd)
        if out >= 0:
            os.close(out)
    os.sync()
    return time.monotonic() - start


def time_find_delete(world):
    """The purge floor: find deletes the parts older than the days kept, parts put back untimed."""
    world.reset()
    start = time.monotonic()
    subprocess.run(["find", world.path("tarvo/parts"), "-maxdepth", "1", "-type", "f", "-mtime",
                    f"+{world.days}", "-delete"], check=True)
    return time.monotonic() - start


def time_cp(files, scratch):
    start = time.monotonic()
    subprocess.run(["cp"] + files + [scratch], check=True)
    return time.monotonic() - start


def summary(times):
    return min(times), statistics.median(times)


def measure(runner, world, runs):
    job, cat, read, rws, cp, find, idle, decoders, peak = [], [], [], [], [], [], [], [], 0.0
    scratch = world.path("floor")
    for _ in range(runs):
        seconds, memory = runner.job(world)
        job.append(seconds)
        peak = max(peak, memory)
        if world.purges:
            find.append(time_find_delete(world))
        if world.idle:
            idle.append(runner.idle_floor(world))
        if world.decodes:
            decoders.append(time_decoders(world))
        if world.message_files:
            cat.append(time_cat(world.message_files))
            read.append(time_read(world.message_files))
            rws.append(time_read_write_sync(world.message_files, world.part_messages, scratch))
            if len(world.message_files) == 1:
                shutil.rmtree(scratch, ignore_errors=True)
                os.makedirs(scratch)
                os.sync()  # untimed, as the job's reset
                cp.append(time_cp(world.message_files, scratch))
    shutil.rmtree(scratch, ignore_errors=True)
    return {"job": summary(job), "cat": summary(cat) if cat else None,
            "read": summary(read) if read else None, "rws": summary(rws) if rws else None,
            "cp": summary(cp) if cp else None, "find": summary(find) if find else None,
            "idle": summary(idle) if idle else None, "decoders": summary(decoders) if decoders else None,
            "peak": peak}


def show(name, m):
    jmin, jmed = m["job"]
    line = f"{name:<22} job min {jmin * 1000:8.1f} ms  median {jmed * 1000:8.1f} ms"
    if m["cat"]:
        cmin, cmed = m["cat"]
        rmin, rmed = m["read"]
        line += (f" | cat min {cmin * 1000:7.1f} median {cmed * 1000:7.1f}"
                 f" | read min {rmin * 1000:7.1f} median {rmed * 1000:7.1f}"
                 f" | job/cat {jmin / cmin:4.2f} (median {jmed / cmed:4.2f})"
                 f" job/read {jmin / rmin:4.2f}")
        wmin, wmed = m["rws"]
        line += f" | read-write-sync min {wmin * 1000:7.1f} job/rws {jmin / wmin:4.2f} (median {jmed / wmed:4.2f})"
    if m.get("cp"):
        pmin, pmed = m["cp"]
        line += f" | cp min {pmin * 1000:7.1f} job/cp {jmin / pmin:4.2f} (median {jmed / pmed:4.2f})"
    if m.get("find"):
        fmin, fmed = m["find"]
        line += f" | find -delete min {fmin * 1000:7.1f} job/find {jmin / fmin:4.2f} (median {jmed / fmed:4.2f})"
    if m.get("idle"):
        imin, imed = m["idle"]
        line += (f" | true+scanner min {imin * 1000:6.1f} job beyond it {(jmin - imin) * 1000:5.1f} ms"
                 f" (median {(jmed - imed) * 1000:5.1f})")
    if m.get("decoders"):
        dmin, dmed = m["decoders"]
        line += f" | decoder alone on each min {dmin * 1000:7.1f} job/decoders {jmin / dmin:4.2f} (median {jmed / dmed:4.2f})"
    line += f" | peak {m['peak']:5.2f} MiB"
    print(line, flush=True)


def build_launcher(directory):
    exe = os.path.join(directory, "run_measured")
    compiler = os.environ.get("CXX", "c++")
    subprocess.run([compiler, "-O2", "-o", exe, os.path.join(HERE, "run_measured.cc")], check=True)
    return exe


WORLDS = {
    "distinct": lambda root, s: scan_world("distinct", root, s, one_name=False),
    "one-name": lambda root, s: scan_world("one-name", root, s, one_name=True),
    "decode": lambda root, s: waiting_parts_world("decode", root, 2000 * s, "p01", 9999, 0),
    "purge": lambda root, s: waiting_parts_world("purge", root, 4000 * s, "p02", 30, 60 * DAY),
    "real-decode": lambda root, s, tarvo: real_decode_world("real-decode", root, 500 * s, tarvo),
    "idle": lambda root, s: idle_world("idle", root, s),
    "long-line": lambda root, s: long_line_world("long-line", root, s),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tarvo", nargs="?", default=os.path.join(HERE, "..", "build", "tarvo"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--worlds", default=",".join(WORLDS))
    parser.add_argument("--scales", default="1,2,4")
    args = parser.parse_args()
    scales = [int(s) for s in args.scales.split(",")]
    with tempfile.TemporaryDirectory() as tools:
        runner = Runner(os.path.abspath(args.tarvo), build_launcher(tools))
        for name in args.worlds.split(","):
            # The long line's files are large: fewer runs, as many as three.
            runs = min(args.runs, 3) if name == "long-line" else args.runs
            times = {}
            for scale in scales:
                with tempfile.TemporaryDirectory() as root:
                    make = WORLDS[name]
                    world = make(root, scale, runner.tarvo) if name == "real-decode" else make(root, scale)
                    m = measure(runner, world, runs)
                    show(f"{name} x{scale}", m)
                    times[scale] = m["job"][0]
            for smaller, larger in zip(scales, scales[1:]):
                print(f"{name:<22} x{smaller} to x{larger}: {times[larger] / times[smaller]:4.2f} times the time (min)",
                      flush=True)


if __name__ == "__main__":
    main()
