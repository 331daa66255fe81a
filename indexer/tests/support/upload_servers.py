#!/usr/bin/python3
"""Loopback servers for the archive uploader's tests.

upload_servers.py MODE ROOT PORTFILE [USER PASSWORD]
  ftp    pyftpdlib, one user writing into ROOT
  http   http.server with PUT (Basic authentication) into ROOT; "slow" reads 4 KB per 0.1 s
  sftp   asyncssh with a fresh host key (written to ROOT/host_key.pub), password login
  ftpes  ftp with TLS asked for on the control connection (AUTH TLS), self-signed certificate
  stall  accepts connections and never answers (each one noted as "connect")
The port it listens on (bound to 127.0.0.1, port 0) is written to PORTFILE once it listens.
Every login attempt is appended to ROOT/logins.txt, so that a test can count them.
"""
import base64
import http.server
import os
import sys
import time


def note_login(root, ok):
    with open(os.path.join(root, "logins.txt"), "a") as f:
        f.write("connect\n" if ok is None else "ok\n" if ok else "denied\n")


def publish(port_file, port):
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, port_file)


def self_signed(root):
    import datetime
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(1).not_valid_before(now).not_valid_after(now + datetime.timedelta(days=1))
            .sign(key, hashes.SHA256()))
    path = os.path.join(root, "server.pem")
    with open(path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    return path


def run_ftp(root, port_file, user, password, tls=False):
    from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    class Counting(DummyAuthorizer):
        def validate_authentication(self, username, pw, handler):
            try:
                DummyAuthorizer.validate_authentication(self, username, pw, handler)
            except AuthenticationFailed:
                note_login(root, False)
                raise
            note_login(root, True)

    files = os.path.join(root, "files")
    os.makedirs(files, exist_ok=True)
    authorizer = Counting()
    authorizer.add_user(user, password, files, perm="elradfmwMT")
    handler = FTPHandler
    if tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        handler = TLS_FTPHandler
        handler.certfile = self_signed(root)
        handler.tls_control_required = True
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), handler)
    publish(port_file, server.socket.getsockname()[1])
    server.serve_forever()


def run_http(root, port_file, user, password, slow):
    files = os.path.join(root, "files")
    os.makedirs(files, exist_ok=True)
    expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"  # answers "Expect: 100-continue" at once

        def do_PUT(self):
            ok = self.headers.get("Authorization") == expected
            note_login(root, ok)
            length = int(self.headers.get("Content-Length", "0"))
            if not ok:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="archives"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            name = os.path.basename(self.path.rstrip("/"))
            from urllib.parse import unquote
            target = os.path.join(files, unquote(name))
            with open(target, "wb") as out:
                left = length
                while left > 0:
                    chunk = self.rfile.read(min(left, 4096 if slow else 65536))
                    if not chunk:
                        break
                    out.write(chunk)
                    left -= len(chunk)
                    if slow:
                        time.sleep(0.1)
            self.send_response(201)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    publish(port_file, server.server_address[1])
    server.serve_forever()


def run_sftp(root, port_file, user, password):
    import asyncio
    import asyncssh

    files = os.path.join(root, "files")
    os.makedirs(files, exist_ok=True)
    key = asyncssh.generate_private_key("ssh-ed25519")
    with open(os.path.join(root, "host_key.pub"), "w") as f:
        f.write(key.export_public_key().decode())

    class Server(asyncssh.SSHServer):
        def begin_auth(self, username):
            return True

        def password_auth_supported(self):
            return True

        def validate_password(self, username, pw):
            ok = username == user and pw == password
            note_login(root, ok)
            return ok

    async def main():
        server = await asyncssh.listen("127.0.0.1", 0, server_host_keys=[key], server_factory=Server,
                                       sftp_factory=lambda chan: asyncssh.SFTPServer(chan, chroot=files))
        publish(port_file, server.sockets[0].getsockname()[1])
        await asyncio.Future()

    asyncio.run(main())


def run_stall(root, port_file):
    import socketserver

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            note_login(root, None)
            time.sleep(120)

    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    publish(port_file, server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    mode, root, port_file = sys.argv[1:4]
    user = sys.argv[4] if len(sys.argv) > 4 else "archiver"
    password = sys.argv[5] if len(sys.argv) > 5 else "s3cret"
    if mode in ("ftp", "ftpes"):
        run_ftp(root, port_file, user, password, mode == "ftpes")
    elif mode in ("http", "slow"):
        run_http(root, port_file, user, password, mode == "slow")
    elif mode == "stall":
        run_stall(root, port_file)
    elif mode == "sftp":
        run_sftp(root, port_file, user, password)
    else:
        sys.exit("unknown mode " + mode)
