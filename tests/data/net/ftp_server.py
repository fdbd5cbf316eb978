#!/usr/bin/python3
"""A local FTP server for the tests: ftp_server.py ROOT USER PASSWORD [LOG]

Binds a free port on 127.0.0.1 with one user whose home is ROOT (all
rights, SITE CHMOD included), prints the port on the first line of
standard output and serves until it is killed. With LOG, every command
line the server receives is appended to that file.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    log = sys.argv[4] if len(sys.argv) > 4 else None
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if log:
                with open(log, "a", encoding="utf-8") as f:
                    f.write(line + "\n")
            super().pre_process_command(line, cmd, arg)

    handler = Handler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
