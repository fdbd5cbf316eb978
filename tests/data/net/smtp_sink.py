#!/usr/bin/python3
"""A local SMTP sink for the tests: smtp_sink.py OUT [USER PASSWORD]

Binds a free port on 127.0.0.1, prints it on the first line of standard
output and serves until it is killed. Each message received is stored as
OUT/N.eml (the data as it came) and OUT/N.env (the line "FROM sender",
then one line "RCPT address" a recipient). With USER and PASSWORD the
server offers AUTH LOGIN and PLAIN (without TLS); every attempt appends
"MECHANISM login password" to OUT/auth.log and only the right pair passes.
"""
import asyncio
import logging
import os
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult

warnings.simplefilter("ignore")  # AUTH without TLS is what the test wants
logging.disable(logging.CRITICAL)
OUT = sys.argv[1]
CREDENTIALS = (sys.argv[2].encode(), sys.argv[3].encode()) if len(sys.argv) > 3 else None
counter = [0]


class Handler:
    async def handle_DATA(self, server, session, envelope):
        counter[0] += 1
        base = os.path.join(OUT, str(counter[0]))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".env", "w") as f:
            f.write("FROM %s\n" % envelope.mail_from)
            for rcpt in envelope.rcpt_tos:
                f.write("RCPT %s\n" % rcpt)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    login = getattr(auth_data, "login", b"") or b""
    password = getattr(auth_data, "password", b"") or b""
    with open(os.path.join(OUT, "auth.log"), "a") as f:
        f.write("%s %s %s\n" % (mechanism, login.decode("latin-1"), password.decode("latin-1")))
    return AuthResult(success=(login, password) == CREDENTIALS)


def factory():
    if CREDENTIALS:
        return SMTP(Handler(), authenticator=authenticate, auth_require_tls=False, auth_required=True)
    return SMTP(Handler())


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
