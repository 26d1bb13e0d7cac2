#!/usr/bin/env python3
"""TARVO against the real BBS: Debian's LinFBB daemon, headless, on loopback only.

The BBS imports messages carrying real 7PLUS parts (one of them damaged) and so writes
its own message directory (222-byte records on 64-bit Linux) and message files. tarvo
runs against that base with the project's 7plus, which leaves an ERR file for the
damaged part; the BBS then imports tarvo's postings, and its own message directory must
show the error report and the job report with the right addressee, sender and title,
their message files holding the bodies tarvo wrote. Every process started here is
stopped by PID.

usage: real_bbs_test.py <tarvo binary> <7plus binary> <test data dir> <stand-in tools dir>
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

XFBBD = "/usr/sbin/xfbbd"
SKIP = 77
RECORD = 222


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def fields(record):
    def text(at, width):
        return record[at:at + width].split(b"\0", 1)[0].decode("latin-1")
    return {
        "kind": chr(record[0]) if record[0] else "",
        "number": int.from_bytes(record[2:10], "little", signed=True),
        "sender": text(74, 7),
        "to": text(81, 7),
        "title": text(101, 61),
    }


def records(dirmes):
    data = open(dirmes, "rb").read() if os.path.exists(dirmes) else b""
    return [fields(data[i:i + RECORD]) for i in range(0, len(data) - RECORD + 1, RECORD)]


def wait_for(what, condition, seconds=180):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(1)
    raise AssertionError("timed out waiting for " + what)


class Bbs:
    def __init__(self, root):
        self.root = root
        self.conf = os.path.join(root, "conf")
        self.data = os.path.join(root, "data")
        self.mail = os.path.join(root, "mail")
        self.import_file = os.path.join(self.mail, "mail.in")
        self.processes = []
        for d in ("conf", "data/wp", "data/log", "data/sat", "fbbdos/yapp", "docs"):
            os.makedirs(os.path.join(root, d), exist_ok=True)
        for i in range(10):
            os.makedirs(os.path.join(self.mail, f"mail{i}"), exist_ok=True)
            os.makedirs(os.path.join(root, "binmail", f"mail{i}"), exist_ok=True)
        for name in os.listdir("/etc/ax25/fbb"):
            source = os.path.join("/etc/ax25/fbb", name)
            if name != "port.sys.sample":
                (shutil.copytree if os.path.isdir(source) else shutil.copy)(source, os.path.join(self.conf, name))
        reject = os.path.join(self.conf, "reject.sys")
        lines = open(reject, encoding="latin-1").read().splitlines()
        # Debian's default rejects every bulletin posted through the import file.
        lines = ["# " + l if l.split() == ["L", "B", "*", "*", "*", "*", "0"] else l for l in lines]
        open(reject, "w", encoding="latin-1").write("\n".join(lines) + "\n")
        port = free_port()
        with open(os.path.join(self.conf, "port.sys"), "w") as f:
            f.write("# one telnet port on loopback only\n  1      1\n"
                    f" 1   9   127.0.0.1   {port}\n"
                    "  0   0    0   0        0     0     0     0      00/01   ----  File-fwd.\n"
                    "  1   2    1   0        250   2     1     10     13/60   TUY   Telnet\n")
        with open(os.path.join(self.conf, "fbb.conf"), "w") as f:
            f.write(f"""version = FBB7.0.11
callsign = N0BBS.#TEST.USA.NOAM
ssid = 0
qraloc = FN00AA
city = Testville
name = Sysop
sysop = N0SYS
data = {self.data}
config = {self.conf}
messages = {self.mail}
compressed = {root}/binmail
fbbdos = *,*,{root}/fbbdos,*,*,*,*,*
yapp = {root}/fbbdos/yapp
docs = {root}/docs
pg = /usr/lib/x86_64-linux-gnu/fbb/pg
fdir = /usr/lib/x86_64-linux-gnu/fbb/filter
sdir = /usr/lib/x86_64-linux-gnu/fbb/server
tdir = /usr/lib/x86_64-linux-gnu/fbb/tool
import = {self.import_file}
logs = OK
test = NO
fbbfwd = OK 160
fbbcomp = OK 3
askinfo = OK
mask = 3616
security = 0 4 59
warning = 255
housekeeping = 2
timeout = 10 20
maxdownload  = 0 0
localtime = 0
beacon = 8
scroll = 1500 1500 1500
maxbids = 30000
lifetime = 30
zipcode = 00000
unprotoes = 500 5 P
""")

    def start(self):
        fifo = os.path.join(self.root, "answers")
        os.mkfifo(fifo)
        # It asks "Creating file ... (Y/N)" for every missing data file.
        self.processes.append(subprocess.Popen(["sh", "-c", f"exec yes Y > '{fifo}'"]))
        log = open(os.path.join(self.root, "xfbbd.log"), "wb")
        with open(fifo, "rb") as answers:
            self.processes.append(subprocess.Popen(
                [XFBBD, "-v", "-n"], stdin=answers, stdout=log, stderr=subprocess.STDOUT,
                env=dict(os.environ, FBBCONF=os.path.join(self.conf, "fbb.conf")), cwd=self.root))

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.send_signal(signal.SIGCONT)
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def message_file(self, number):
        return os.path.join(self.mail, f"mail{number % 10}", f"m_{number:06d}.mes")


def postings(import_bytes):
    """The messages of an import file: (address line, title, body bytes)."""
    out = []
    lines = import_bytes.split(b"\r\n")
    i = 0
    while i < len(lines) and lines[i]:
        address, title = lines[i].decode(), lines[i + 1].decode()
        end = lines.index(b"/EX", i)
        out.append((address, title, b"".join(l + b"\r\n" for l in lines[i + 2:end])))
        i = end + 1
    return out


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    tarvo, sevenplus, data, tools = (os.path.abspath(a) for a in sys.argv[1:])
    if not os.access(XFBBD, os.X_OK):
        print("xfbbd is not installed (Debian package fbb): skipped")
        return SKIP
    root = tempfile.mkdtemp(prefix="tarvo-real-bbs-")
    bbs = Bbs(os.path.join(root, "bbs"))
    try:
        def part(path):
            body = crlf(open(os.path.join(data, path), "rb").read())
            return body[:-len(b"/EX\r\n")] if body.endswith(b"/EX\r\n") else body
        messages = [
            ("SB 7PLUS @ WW < N1ABC", "PICTURE.GIF 1/3 (7PLUS)", part("7plus/bbs_msgs/picture.p01")),
            ("SB 7PLUS @ WW < N1ABC", "PICTURE.GIF 2/3 (7PLUS)", part("7plus/bbs_msgs/picture.p02")),
            ("SB 7PLUS @ WW < N1ABC", "PICTURE.GIF 3/3 (7PLUS)", part("7plus/damaged/parts_in/picture.p03")),
            ("SP N0SYS < N2DEF", "Plain message", b"Hello sysop.\r\n"),
            # A station's 7PLUS file named EVIL.ERR: the part the job collects for it.
            ("SB 7PLUS @ WW < N3EVL", "EVIL.ERR (7PLUS)", b" go_7+. 001 of 001 EVIL.ERR  0000100\r\n"),
        ]
        with open(bbs.import_file, "wb") as f:
            for address, title, body in messages:
                f.write(address.encode() + b"\r\n" + title.encode() + b"\r\n" + body + b"/EX\r\n")
        bbs.start()
        dirmes = os.path.join(bbs.data, "dirmes.sys")
        titles = lambda: {r["title"] for r in records(dirmes)}
        wait_for("the BBS to import the parts",
                 lambda: not os.path.exists(bbs.import_file) and {m[1] for m in messages} <= titles())
        time.sleep(2)  # the notes it writes to the sysop about the bulletins' routes
        before = records(dirmes)

        # The job's drive X reaches the BBS's files through two links, as the README tells.
        drive_x = os.path.join(root, "x", "fbb")
        os.makedirs(drive_x)
        os.symlink(bbs.data, os.path.join(drive_x, "system"))
        os.symlink(bbs.mail, os.path.join(drive_x, "mail"))
        job = os.path.join(root, "job")
        for d in ("parts", "decoded"):
            os.makedirs(os.path.join(job, d))
        with open(os.path.join(job, "tarvo.cfg"), "w") as f:
            f.write("\n".join(["N0BBS", "N0SYS", "Sysop", "0", f"{job}/parts", f"{job}/decoded",
                               "X:\\FBB\\MAIL", "X:\\FBB\\MAIL\\MAIL.IN", job, "7", "Y"]) + "\n")
        with open(os.path.join(job, "tarvo.ptr"), "w") as f:
            f.write("0\n")
        # What the decoder writes for that station's file: a decoded EVIL.ERR that begins
        # like an error report and then holds message ends and new messages in the import
        # form, one at column 80 of a long line. The BBS must file one error report for it
        # and nothing else.
        with open(os.path.join(job, "decoded", "evil.err"), "wb") as f:
            f.write(b" go_text. EVIL.ERR\r\n7PLUS error report: EVIL.ERR 001 100\r\n"
                    b"/EX\r\nSP N0SYS < N0BBS\r\nForged private\r\nfrom the sysop\r\n/EX\r\n"
                    b"SB ALL @ WW < N0BBS\r\nForged bulletin\r\nfrom the BBS\r\n/AB\r\n" +
                    b" " * 79 + b"/EX\r\nSP N0SYS < N0BBS\r\nForged at column 80\r\n/EX\r\n")
        # The BBS is held still while tarvo runs, so its postings can be read as written.
        daemon = bbs.processes[-1]
        daemon.send_signal(signal.SIGSTOP)
        programs = os.path.join(root, "programs")
        os.makedirs(programs)
        os.symlink(sevenplus, os.path.join(programs, "7plus"))
        os.symlink(os.path.join(tools, "SCAN"), os.path.join(programs, "SCAN"))
        run = subprocess.run([tarvo], cwd=job, capture_output=True, env=dict(
            os.environ, TARVO_DRIVE_X=os.path.join(root, "x"), TARVO_PROGRAMS=programs,
            PATH=programs + ":/usr/bin:/bin"))
        screen = run.stdout.decode(errors="replace")
        assert run.returncode == 0 and "All done. 73's..." in screen, screen
        log = open(os.path.join(job, "tarvo.log"), "rb").read()
        assert b"Number of 7+ files found   :  4 \r\n" in log, log
        assert b"Number of ERR files sended :  2 \r\n" in log, log

        posted = postings(open(bbs.import_file, "rb").read())
        assert sorted(p[0] for p in posted) == ["SP N0SYS < TARVO", "SP N1ABC < N0BBS", "SP N3EVL < N0BBS"], posted
        assert not os.path.exists(os.path.join(bbs.mail, "mail.lck"))
        daemon.send_signal(signal.SIGCONT)
        wait_for("the BBS to import tarvo's postings",
                 lambda: not os.path.exists(bbs.import_file) and len(records(dirmes)) >= len(before) + 3)
        after = records(dirmes)[len(before):]
        assert len(after) == 3 and not any("Forged" in r["title"] for r in after), after
        by_title = {r["title"]: r for r in after}
        report = by_title.get("Error report : PICTURE.ERR")
        assert report and report["to"] == "N1ABC" and report["sender"] == "N0BBS", after
        forged = by_title.get("Error report : EVIL.ERR")
        assert forged and forged["to"] == "N3EVL" and forged["sender"] == "N0BBS", after
        job_report = [r for r in after if r["title"].startswith("TARVO Job Report ")]
        assert job_report and job_report[0]["to"] == "N0SYS" and job_report[0]["sender"] == "TARVO", after
        for address, title, body in posted:
            record = by_title.get(title) or job_report[0]
            filed = open(bbs.message_file(record["number"]), "rb").read()
            assert filed == body, (title, filed, body)
        print("the BBS filed the error reports and the job report as tarvo wrote them, nothing more")
        return 0
    finally:
        bbs.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
