#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets from the certificate fixtures.

Usage: make_seeds.py CERT_FIXTURE_DIR OUT_DIR

CERT_FIXTURE_DIR is the folder tests/fixtures/certs/make_cert_fixtures.sh filled (a build's
tests/fixtures/certs). OUT_DIR gets one folder per target, named as the target without its
fuzz_ prefix. The openssl command makes the PKCS#12 seeds, with small iteration counts so that
the fuzzer spends its time in the parser rather than in key derivation.
"""
import base64 as b64
import os
import random
import subprocess
import sys
import tempfile


def der_of_pem(path):
    return subprocess.run(["openssl", "x509", "-in", path, "-outform", "DER"], check=True,
                          capture_output=True).stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tlv(data, pos):
    """Tag, content start, content end of the DER element at pos."""
    tag = data[pos]
    length = data[pos + 1]
    start = pos + 2
    if length & 0x80:
        n = length & 0x7F
        length = int.from_bytes(data[start:start + n], "big")
        start += n
    return tag, start, start + length


def extension_value(der, oid):
    """The contents of the extension value OCTET STRING that follows the OID, if any."""
    at = der.find(bytes([0x06, len(oid)]) + oid)
    if at < 0:
        return None
    pos = at + 2 + len(oid)
    tag, start, end = tlv(der, pos)
    if tag == 0x01:  # critical flag
        tag, start, end = tlv(der, end)
    return der[start:end] if tag == 0x04 else None


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    certs, out = sys.argv[1], sys.argv[2]
    rng = random.Random(20261224)
    pems = sorted(n for n in os.listdir(certs) if n.endswith(".pem"))
    ders = {n[:-4]: der_of_pem(os.path.join(certs, n)) for n in pems}
    signed = sorted(n for n in os.listdir(certs) if n.startswith("p7_") and n.endswith(".der"))

    # base64: texts with and without line breaks and padding, and bytes of every value.
    base64 = os.path.join(out, "base64")
    for i, text in enumerate([b"", b"QQ==", b"QUI=", b"QUJD", b"QUJD\r\nREVG\nR0g=", b"not base64!"]):
        write(base64, "text%d" % i, text)
    write(base64, "bytes", bytes(range(256)))
    # base64_pieces: a piece size byte, then a text: lines of both kinds, padding, a zero byte.
    pieces = os.path.join(out, "base64_pieces")
    for i, text in enumerate([b"QUJDREVGR0hJSktM", b"QUJD\r\nREVG\nR0g=\n", b"QUJDREVG\nRw==", b"QUJD\x00REVG"]):
        for size in (1, 3, 7):
            write(pieces, "text%d-%d" % (i, size), bytes([size - 1]) + text)

    # The attribute walker: the subject directory attributes of the fixtures that carry them.
    for name, der in ders.items():
        value = extension_value(der, bytes([0x55, 0x1D, 0x09]))
        if value:
            write(os.path.join(out, "sda_fields"), name, value)

    # Certificate texts: every fixture certificate.
    for name, der in ders.items():
        write(os.path.join(out, "cert_texts"), name, der)

    # Verification: the signed-data fixtures, each read by both kinds of call.
    for name in signed:
        data = read(os.path.join(certs, name))
        for mode in (0, 1, 2):
            write(os.path.join(out, "verify"), "%s-%d" % (name, mode), bytes([mode]) + data)
        # And as the text itself, with line breaks, to be read by both roads of verification.
        text = b64.b64encode(data)
        lines = b"\r\n".join(text[i:i + 76] for i in range(0, len(text), 76))
        write(os.path.join(out, "verify"), "%s-text" % name, bytes([4]) + lines)
        # The signer-by-signer check: DER, with and without content given apart.
        for mode in (0, 1):
            write(os.path.join(out, "signed_data_check"), "%s-%d" % (name, mode), bytes([mode]) + data)

    # The split and the frame: the signed-data fixtures, read as attached signed data by the one and,
    # after a first byte for the content's length, as signed data without content by the other.
    for name in signed:
        data = read(os.path.join(certs, name))
        write(os.path.join(out, "split_frame"), name, data)
        write(os.path.join(out, "split_frame"), name + "-framed", bytes([40]) + data)

    # Enveloping: a certificate and some data, split by the first byte.
    for name in ("signer", "ec", "big"):
        der = ders[name]
        data = b"content to envelope"
        split = (len(der) * 255 + len(der) + len(data) - 1) // (len(der) + len(data))
        write(os.path.join(out, "envelope"), name, bytes([split & 0xFE]) + der + data)

    # PKCS#12 login: files of today's and the classic kinds, password "fuzz-pass" (index 0).
    with tempfile.TemporaryDirectory() as work:
        key = os.path.join(certs, "signer.key")
        cert = os.path.join(certs, "signer.pem")
        kinds = {
            "modern": [],
            "legacy": ["-legacy"],
            "des": ["-keypbe", "PBE-SHA1-3DES", "-certpbe", "PBE-SHA1-3DES", "-macalg", "sha1"],
            "nocert": ["-nocerts"],
            "nomac": ["-nomac"],
        }
        for name, options in kinds.items():
            path = os.path.join(work, name + ".p12")
            command = ["openssl", "pkcs12", "-export", "-inkey", key, "-out", path, "-passout", "pass:fuzz-pass",
                       "-iter", "1"] + options
            if name != "nocert":
                command += ["-in", cert]
            subprocess.run(command, check=True, capture_output=True)
            write(os.path.join(out, "pkcs12"), name, b"\x00" + read(path))

    # The card path: scenarios of the fault-injecting module with the fixture certificates inline
    # and private keys of their moduli, so that selection finds them and signing reaches the card.
    def modulus(name):
        out = subprocess.run(["openssl", "x509", "-in", os.path.join(certs, name + ".pem"), "-noout", "-modulus"],
                             capture_output=True, text=True).stdout.strip()
        return out.split("=", 1)[1] if out.startswith("Modulus=") else "C0FFEE"

    def objects(names, key_id=True):
        text = ""
        for i, name in enumerate(names, 1):
            ident = "id=hex:%02X " % i if key_id else ""
            text += 'object class=certificate %slabel="%s" value=hex:%s\n' % (ident, name, ders[name].hex())
            text += "object class=public-key key-type=rsa %smodulus=hex:%s exponent=hex:010001\n" % (ident, modulus(name))
            text += "object class=private-key key-type=rsa %smodulus=hex:%s exponent=hex:010001\n" % (ident, modulus(name))
        return text

    card = 'library manufacturer="Fuzz" description="Card path"\nslot description="Empty reader"\n' \
           'slot description="Card reader"\ntoken label="Card" serial=0000000000000001 pin=1234\n'
    scenarios = {
        "one": card + objects(["signer"]),
        "two": card + objects(["signer", "expired"]),
        "chosen-by-start": card + objects(["expired", "signer", "sda4"]),
        "no-ids": card + objects(["signer"], key_id=False),
        "ec-and-big": card + objects(["ec", "big", "signer"]),
        "sign-refused": card + objects(["signer"]) + "answer C_Sign CKR_DEVICE_ERROR\n",
        "removed-in-keys": card + objects(["signer"]) + "answer C_FindObjects CKR_DEVICE_REMOVED after=2\n",
        "removed-in-attributes": card + objects(["signer"]) + "answer C_GetAttributeValue CKR_DEVICE_REMOVED after=9\n",
        "pin-locked": card.replace("pin=1234", "pin=1234 pin-locked=yes") + objects(["signer"]),
        "unreadable": card + objects(["signer"]).replace("exponent=hex:010001", "exponent=!CKR_ATTRIBUTE_SENSITIVE", 1),
    }
    for name, text in scenarios.items():
        write(os.path.join(out, "card"), name, text.encode())

    # The hostile driver: byte streams of mostly small values.
    for i in range(8):
        stream = bytes(rng.choice([0, 0, 0, 1, 2, 3, 0x41, 0x80, 0xC1, 0xFE]) for _ in range(64 << i % 4))
        write(os.path.join(out, "token"), "stream%d" % i, stream)


if __name__ == "__main__":
    main()
