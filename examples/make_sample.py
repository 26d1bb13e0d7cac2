#!/usr/bin/env python3
"""Writes the bundled sample BBS (examples/sample-bbs) from the test fixtures.

A small LinFBB message base as the 64-bit BBS lays it out (222-byte directory records,
lower-case message files): a complete file in real 7PLUS parts, a damaged file, a plain
message and one from the BBS's own call. examples/sample-next holds what the BBS holds a
little later: the same directory with one more message, the sender's answer to the error
report, carrying the correction file that completes the damaged file. Run it from the
project's top directory; the result is committed, so a sample run needs no Python.
"""
import os

DATA = "tests/data/7plus"
OUT = "examples/sample-bbs"
NEXT = "examples/sample-next"


def crlf(b):
    return b.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def wrapped(sender, subject, body, to="7PLUS @ WW", greeting="Hello all, file follows. 73!"):
    head = (f"From: {sender} @ N0BBS.#TEST.USA.NOAM\r\nTo:   {to}\r\nSubj: {subject}\r\n\r\n"
            f"{greeting}\r\n\r\n").encode()
    return head + crlf(body) + f"\r\n73 de {sender}\r\n".encode()


def record(kind, number, sender, to, title):
    r = bytearray(222)
    r[0] = ord(kind) if kind else 0
    r[1] = ord("N")
    r[2:10] = number.to_bytes(8, "little", signed=True)
    r[74:74 + len(sender)] = sender.encode()
    r[81:81 + len(to)] = to.encode()
    r[101:101 + len(title)] = title.encode()
    return bytes(r)


def write_base(out, messages, new_files):
    """The directory file for all messages, and the message files of the new ones."""
    os.makedirs(f"{out}/fbb/system", exist_ok=True)
    with open(f"{out}/fbb/system/dirmes.sys", "wb") as dirmes:
        dirmes.write(record(None, messages[-1][0], "N0BBS", "", ""))  # the BBS's header record
        for number, kind, sender, to, title, body in messages:
            dirmes.write(record(kind, number, sender, to, title))
    for number, kind, sender, to, title, body in new_files:
        folder = f"{out}/fbb/mail/mail{number % 10}"
        os.makedirs(folder, exist_ok=True)
        open(f"{folder}/m_{number:06d}.mes", "wb").write(body)


def main():
    read = lambda p: open(os.path.join(DATA, p), "rb").read()
    messages = [
        (101, "B", "N1ABC", "7PLUS", "NOTES.TXT (7PLUS)", wrapped("N1ABC", "NOTES.TXT", read("parts/notes.7pl"))),
        (102, "B", "N2DEF", "7PLUS", "PICTURE.GIF 1/3", wrapped("N2DEF", "PICTURE.GIF 1/3", read("damaged/parts_in/picture.p01"))),
        (103, "B", "N2DEF", "7PLUS", "PICTURE.GIF 2/3", wrapped("N2DEF", "PICTURE.GIF 2/3", read("damaged/parts_in/picture.p02"))),
        (104, "B", "N2DEF", "7PLUS", "PICTURE.GIF 3/3", wrapped("N2DEF", "PICTURE.GIF 3/3", read("damaged/parts_in/picture.p03"))),
        (105, "P", "N3GHI", "N0SYS", "Hello sysop", b"Hello, just a plain message.\r\n73\r\n"),
        (106, "P", "N0BBS", "N0SYS", "Note from the BBS", b"This one comes from the BBS's own call.\r\n"),
    ]
    # The error report the first run posts reaches N2DEF, who answers with the correction
    # file made from it.
    answer = (107, "P", "N2DEF", "N0BBS", "Re: Error report : PICTURE.ERR",
              wrapped("N2DEF", "Re: Error report : PICTURE.ERR", read("damaged/picture.cor"),
                      to="N0BBS", greeting="Here is the correction file for PICTURE.GIF."))
    write_base(OUT, messages, messages)
    write_base(NEXT, messages + [answer], [answer])
    for i in range(10):
        os.makedirs(f"{OUT}/fbb/mail/mail{i}", exist_ok=True)
        keep = f"{OUT}/fbb/mail/mail{i}/.keep"
        if not os.listdir(f"{OUT}/fbb/mail/mail{i}"):
            open(keep, "w").close()
    job = f"{OUT}/tarvo"
    for d in ("parts", "decoded"):
        os.makedirs(f"{job}/{d}", exist_ok=True)
    open(f"{job}/decoded/.keep", "w").close()
    # Parts of a file whose first part never arrived: the purge takes them when old.
    for n in (2, 3):
        open(f"{job}/parts/oldfile.p0{n}", "wb").write(b" go_7+. 00%d of 003 OLDFILE.ZIP  0050000\r\n" % n)
    open(f"{job}/tarvo.ptr", "wb").write(b" 0 \r\n")
    open(f"{job}/tarvo.cfg", "wb").write(crlf(b"""# tarvo.cfg of the sample BBS (see doc/tarvo.cfg.sample for every setting)
N0BBS
N0SYS
Sysop
100
C:\\TARVO\\PARTS
C:\\TARVO\\DECODED
C:\\FBB\\MAIL
C:\\FBB\\MAIL\\MAIL.IN
C:\\TARVO
14
Y
"""))


if __name__ == "__main__":
    main()
