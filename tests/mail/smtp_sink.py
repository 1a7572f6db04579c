#!/usr/bin/python3
"""A local SMTP server for the mail tests (aiosmtpd).

Each accepted message is kept in DIR as N.eml (as received) and N.json: the
envelope, the headers (the subject decoded too) and every part, the
attachments decoded into N-parts/. Prints "PORT n" once it listens.

  smtp_sink.py --dir DIR [--port P] [--refuse N] [--auth LOGIN:PASSWORD]
               [--starttls CERT KEY]

--refuse N answers the first N messages with a temporary refusal (451).
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import json
import os
import socket
import ssl
import sys
import time
import warnings

warnings.simplefilter("ignore")

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Sink:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.refuse > 0:
            self.refuse -= 1
            return "451 4.3.0 Try again later"
        self.count += 1
        n = "%06d" % self.count
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        parts_dir = os.path.join(self.folder, n + "-parts")
        os.makedirs(parts_dir, exist_ok=True)
        parts = []
        for part in message.walk():
            if part.is_multipart():
                continue
            entry = {"content_type": part.get_content_type(),
                     "filename": part.get_filename(),
                     "transfer_encoding": part.get("Content-Transfer-Encoding", "")}
            payload = part.get_payload(decode=True)
            if part.get_filename():
                path = os.path.join(parts_dir, os.path.basename(part.get_filename()))
                with open(path, "wb") as f:
                    f.write(payload)
                entry["file"] = path
            else:
                entry["text"] = payload.decode(part.get_content_charset() or "utf-8")
            parts.append(entry)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data.login.decode() if isinstance(
                getattr(session, "auth_data", None), LoginPassword) else None,
            "tls": session.ssl is not None,
            "headers": {k: str(v) for k, v in message.items()},
            "raw_subject": message.get("Subject", failobj="") and
            str(email.message_from_bytes(raw).get("Subject")),
            "subject": str(message.get("Subject", "")),
            "crlf_only": b"\n" not in raw.replace(b"\r\n", b""),
            "parts": parts,
        }
        tmp = os.path.join(self.folder, n + ".tmp")
        with open(os.path.join(self.folder, n + ".eml"), "wb") as f:
            f.write(raw)
        with open(tmp, "w") as f:
            json.dump(record, f)
        os.rename(tmp, os.path.join(self.folder, n + ".json"))
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--refuse", type=int, default=0)
    p.add_argument("--auth")
    p.add_argument("--starttls", nargs=2)
    a = p.parse_args()
    port = a.port
    if port == 0:
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()
    kwargs = {}
    if a.auth:
        login, password = a.auth.split(":", 1)

        def check(server, session, envelope, mechanism, data):
            ok = (isinstance(data, LoginPassword) and data.login.decode() == login
                  and data.password.decode() == password)
            return AuthResult(success=ok, handled=False, auth_data=data)
        kwargs.update(authenticator=check, auth_required=True,
                      auth_require_tls=bool(a.starttls))
    if a.starttls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.starttls[0], a.starttls[1])
        kwargs.update(tls_context=context, require_starttls=True)
    controller = Controller(Sink(a.dir, a.refuse), hostname="127.0.0.1", port=port,
                            server_hostname="localhost", **kwargs)
    controller.start()
    print("PORT %d" % port, flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
