#!/usr/bin/python3
"""The certificates of tests/support/TestCertificates.h for the tests built
for Windows (TestCertificatesWindows.cpp), which have no OpenSSL: the same
files, the same names and faults, made in the folder given. Says "DONE" on
its control connection (peer_control.py) when they are written, or the
error.
"""

import argparse
import datetime
import ipaddress
import os

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

from peer_control import Control

LOCAL_NAMES = [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
               x509.IPAddress(ipaddress.ip_address("::1"))]
serial = 0


def issue(key, common_name, names, days_from, days_to, issuer=None, authority=False):
    """A certificate for the key, valid from days_from to days_to days from
    now, signed by the issuer (certificate, key) or by the key itself."""
    global serial
    serial += 1
    now = datetime.datetime.now(datetime.timezone.utc)
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])
    builder = (x509.CertificateBuilder()
               .subject_name(subject)
               .issuer_name(issuer[0].subject if issuer else subject)
               .public_key(key.public_key())
               .serial_number(serial)
               .not_valid_before(now + datetime.timedelta(days=days_from))
               .not_valid_after(now + datetime.timedelta(days=days_to))
               .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False))
    if issuer:
        builder = builder.add_extension(
            x509.AuthorityKeyIdentifier.from_issuer_public_key(issuer[1].public_key()), critical=False)
    if authority:
        builder = builder.add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        builder = builder.add_extension(
            x509.KeyUsage(digital_signature=False, content_commitment=False, key_encipherment=False,
                          data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                          encipher_only=False, decipher_only=False), critical=True)
    else:
        builder = builder.add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=False)
        builder = builder.add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        builder = builder.add_extension(x509.SubjectAlternativeName(names), critical=False)
    return builder.sign(issuer[1] if issuer else key, hashes.SHA256())


def write(path, data):
    with open(path, "wb") as file:
        file.write(data)


def write_certificate(path, certificate):
    write(path, certificate.public_bytes(serialization.Encoding.PEM))


def server(folder, name, names, days_from, days_to, issuer):
    key = ec.generate_private_key(ec.SECP256R1())
    write_certificate(os.path.join(folder, name + ".pem"), issue(key, name, names, days_from, days_to, issuer))
    write(os.path.join(folder, name + ".key"),
          key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                            serialization.NoEncryption()))


def make(folder):
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca = issue(ca_key, "Sendolin Test CA", None, -1, 30, authority=True)
    other_key = ec.generate_private_key(ec.SECP256R1())
    other = issue(other_key, "Unknown Test CA", None, -1, 30, authority=True)
    write_certificate(os.path.join(folder, "ca.pem"), ca)
    write_certificate(os.path.join(folder, "other-ca.pem"), other)
    trusted, unknown = (ca, ca_key), (other, other_key)
    server(folder, "good", LOCAL_NAMES, -1, 30, trusted)
    server(folder, "other-name", [x509.DNSName("other.example")], -1, 30, trusted)
    server(folder, "expired", LOCAL_NAMES, -30, -1, trusted)
    server(folder, "not-yet-valid", LOCAL_NAMES, 1, 30, trusted)
    server(folder, "untrusted", LOCAL_NAMES, -1, 30, unknown)
    server(folder, "self-signed", LOCAL_NAMES, -1, 30, None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--control-port", type=int, required=True)
    parser.add_argument("folder")
    options = parser.parse_args()
    control = Control(options.control_port)
    try:
        make(options.folder)
        control.send_line("DONE")
    except (OSError, ValueError) as error:
        control.send_line(f"ERROR {error}")


if __name__ == "__main__":
    main()
