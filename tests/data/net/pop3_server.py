#!/usr/bin/python3
"""A small local POP3 server for the tests: pop3_server.py BOX USER PASSWORD LOG [apop]

Binds a free port on 127.0.0.1, prints it on the first line of standard
output and serves until it is killed. The mailbox is the files of the
folder BOX in name order (their bytes are the mails, CR LF line ends).
It knows CAPA, USER, PASS, APOP (with "apop" only: then the greeting
carries the time stamp),
STAT, LIST, UIDL, RETR, DELE, NOOP, RSET and QUIT; deleted mails are
removed from BOX at QUIT. Every command line it gets is appended to LOG
(the password of PASS included).
"""
import hashlib
import os
import socketserver
import sys

BOX, USER, PASSWORD, LOG = sys.argv[1:5]
OFFER_APOP = sys.argv[5:6] == ["apop"]


def log(line):
    with open(LOG, "a", encoding="latin-1") as f:
        f.write(line + "\n")


class Handler(socketserver.StreamRequestHandler):
    def send(self, line):
        self.wfile.write(line.encode("latin-1") + b"\r\n")

    def handle(self):
        stamp = "<%d.%d@pop3.test>" % (os.getpid(), id(self))
        self.send("+OK POP3 test server ready" + (" " + stamp if OFFER_APOP else ""))
        user = None
        mails = None
        deleted = set()
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.decode("latin-1").rstrip("\r\n")
            log(line)
            words = line.split(" ")
            cmd, args = words[0].upper(), words[1:]
            if cmd == "QUIT":
                if mails is not None:
                    for n in sorted(deleted):
                        os.remove(mails[n - 1])
                self.send("+OK bye")
                return
            if cmd == "CAPA":
                self.send("+OK")
                for capa in ("USER", "UIDL"):
                    self.send(capa)
                self.send(".")
                continue
            if mails is None:
                if cmd == "USER" and args:
                    user = args[0]
                    self.send("+OK")
                elif cmd == "PASS" and user == USER and " ".join(args) == PASSWORD:
                    mails = [os.path.join(BOX, n) for n in sorted(os.listdir(BOX))]
                    self.send("+OK logged in")
                elif (cmd == "APOP" and OFFER_APOP and len(args) == 2 and args[0] == USER
                      and args[1] == hashlib.md5((stamp + PASSWORD).encode()).hexdigest()):
                    mails = [os.path.join(BOX, n) for n in sorted(os.listdir(BOX))]
                    self.send("+OK logged in")
                else:
                    self.send("-ERR not allowed")
                continue
            live = [n for n in range(1, len(mails) + 1) if n not in deleted]
            number = int(args[0]) if args and args[0].isdigit() else 0
            if cmd == "STAT":
                self.send("+OK %d %d" % (len(live), sum(os.path.getsize(mails[n - 1]) for n in live)))
            elif cmd in ("LIST", "UIDL") and not args:
                self.send("+OK")
                for n in live:
                    value = os.path.getsize(mails[n - 1]) if cmd == "LIST" else os.path.basename(mails[n - 1])
                    self.send("%d %s" % (n, value))
                self.send(".")
            elif cmd in ("NOOP", "RSET"):
                if cmd == "RSET":
                    deleted.clear()
                self.send("+OK")
            elif number not in live:
                self.send("-ERR no such message")
            elif cmd == "LIST":
                self.send("+OK %d %d" % (number, os.path.getsize(mails[number - 1])))
            elif cmd == "RETR":
                with open(mails[number - 1], "rb") as f:
                    data = f.read()
                self.send("+OK %d octets" % len(data))
                for text in data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n"):
                    self.wfile.write((b"." if text.startswith(b".") else b"") + text + b"\r\n")
                self.send(".")
            elif cmd == "DELE":
                deleted.add(number)
                self.send("+OK deleted")
            else:
                self.send("-ERR unknown command")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


with Server(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
