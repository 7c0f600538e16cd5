#!/usr/bin/python3
"""A loopback FTP server for the Updater's tests: explicit TLS on the control and data connections (or plain
FTP), one login, the commands it receives written to a log (the password masked)."""
import argparse
import datetime
import ipaddress
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def certificate(subject, issuer, key, signer, ca):
    now = datetime.datetime.utcnow()
    builder = (x509.CertificateBuilder().subject_name(name(subject)).issuer_name(issuer)
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=2))
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if ca:
        builder = builder.add_extension(x509.KeyUsage(True, False, False, False, False, True, True, False, False),
                                        critical=True)
    else:
        builder = builder.add_extension(
            x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]), critical=False)
        builder = builder.add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
    return builder.sign(signer, hashes.SHA256())


def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def make_certificates(folder, issuer):
    """ca.pem (the CA the client trusts) and server.pem (key and certificate, signed by that CA or by another)."""
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca = certificate("Updater test CA", name("Updater test CA"), ca_key, ca_key, True)
    with open(os.path.join(folder, "ca.pem"), "wb") as f:
        f.write(pem(ca))
    if issuer == "other":
        ca_key = ec.generate_private_key(ec.SECP256R1())
        ca = certificate("Another CA", name("Another CA"), ca_key, ca_key, True)
    key = ec.generate_private_key(ec.SECP256R1())
    leaf = certificate("127.0.0.1", ca.subject, key, ca_key, False)
    server = os.path.join(folder, "server.pem")
    with open(server, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
        f.write(pem(leaf))
    return server


def end_with_parent():
    """The server goes when the test that started it goes, even when the test crashed."""
    import ctypes
    import signal
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    if os.getppid() == 1:
        sys.exit(0)


def main():
    end_with_parent()
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--certs", required=True, help="folder for ca.pem and server.pem")
    parser.add_argument("--issuer", default="ca", choices=["ca", "other"])
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--user", default="kavrel")
    parser.add_argument("--password", required=True)
    parser.add_argument("--nlst", help="a file whose bytes are sent as every names-only listing")
    parser.add_argument("--no-size", action="store_true", help="answer SIZE as not implemented")
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()

    base = FTPHandler if args.plain else TLS_FTPHandler

    class DataHandler(TLS_DTPHandler):
        # libcurl starts the data connection's TLS handshake as soon as it connects, before its transfer
        # command: the channel stays readable for the handshake instead of being taken for a dropped one.
        def readable(self):
            if self._ssl_requested and not self._ssl_established:
                return True
            return super().readable()

    class Handler(base):
        auth_failed_timeout = 0

        def pre_process_command(self, line, cmd, arg):
            shown = "***" if cmd == "PASS" else (arg or "")
            with open(args.log, "a") as log:
                log.write((cmd + " " + shown).rstrip() + "\n")
            return super().pre_process_command(line, cmd, arg)

        def ftp_NLST(self, path):
            if args.nlst:
                with open(args.nlst, "rb") as f:
                    self.push_dtp_data(f.read(), cmd="NLST")
                return path
            return super().ftp_NLST(path)

        def ftp_SIZE(self, path):
            if args.no_size:
                self.respond("502 Command not implemented.")
                return None
            return super().ftp_SIZE(path)

    if not args.plain:
        Handler.certfile = make_certificates(args.certs, args.issuer)
        Handler.tls_control_required = True
        Handler.tls_data_required = True
        Handler.dtp_handler = DataHandler
    else:
        make_certificates(args.certs, args.issuer)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    Handler.authorizer = authorizer
    Handler.banner = "Updater test server"
    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
