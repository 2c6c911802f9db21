"""An SMTP server for the tests: aiosmtpd on 127.0.0.1.

usage: smtp_server.py PORT [MAILDIR] [--no-ehlo] [--host=ADDRESS]

aiosmtpd refuses a HELO without a name (501), as real servers do. It offers
AUTH LOGIN without TLS for the user "mailer" (password "sendit"). With a
MAILDIR every accepted message is put into its "new" folder before the
server answers 250, so a POP3 server reading that folder sees it at once.
With --no-ehlo it answers EHLO with 500, as a server that knows only HELO.
With --host it listens on that address in place of 127.0.0.1.
"""
import asyncio
import os
import signal
import sys
import uuid

from aiosmtpd.smtp import SMTP, AuthResult


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = getattr(auth_data, "login", None) == b"mailer" and getattr(auth_data, "password", None) == b"sendit"
    # handled=False: aiosmtpd itself answers a refusal with 535.
    return AuthResult(success=ok, handled=ok)


class Deliver:
    def __init__(self, maildir):
        self.maildir = maildir

    async def handle_DATA(self, server, session, envelope):
        if self.maildir:
            name = uuid.uuid4().hex
            temp = os.path.join(self.maildir, "tmp", name)
            with open(temp, "wb") as out:
                out.write(envelope.original_content)
            os.chmod(temp, 0o666)
            os.rename(temp, os.path.join(self.maildir, "new", name))
        return "250 OK"


class HeloOnly(SMTP):
    async def smtp_EHLO(self, hostname):
        await self.push('500 Error: command "EHLO" not recognized')


async def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    port = int(args[0])
    maildir = args[1] if len(args) > 1 else None
    server_class = HeloOnly if "--no-ehlo" in sys.argv else SMTP
    host = next((a[len("--host="):] for a in sys.argv[1:] if a.startswith("--host=")), "127.0.0.1")
    handler = Deliver(maildir)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: server_class(handler, authenticator=authenticate, auth_require_tls=False, hostname="mail.test"),
        host, port)
    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, stop.set_result, None)
    await stop
    server.close()


asyncio.run(main())
