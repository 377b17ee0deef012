#!/usr/bin/env python3
"""Writes a reproducible Maildir++ full of mails with base64 attachments, for the benchmarks.

The same seed always gives the same bytes, so figures from different runs and machines compare.
Attachment sizes spread from --min-kb to --max-kb on a skewed log scale (many small files, a long
tail up to the maximum), calibrated so that the base64 text of all attachments adds up to about
--attachment-mb megabytes (10^6 bytes). Only the standard library is used.

    gen_maildir.py OUT_DIR [--mails 2000] [--attachment-mb 500] [--min-kb 10] [--max-kb 5120]
                   [--per-mail N] [--repeated-names SHARE] [--seed 1] [--manifest FILE]

--repeated-names gives that share of the attachments (0 to 1) one of the few names real mail
repeats by the thousand (image001.png, ATT00001.txt, invoice.pdf), so that they land in the same
filing folder under the same name; the other attachments and every other byte stay as without it.
"""

import argparse
import base64
import hashlib
import json
import math
import os
import random
import sys
import time
from email.utils import format_datetime
from datetime import datetime, timezone
from urllib.parse import quote

KB = 1024
TRANSLITERATION = str.maketrans({"ä": "ae", "ö": "oe", "ü": "ue", "ß": "ss", "ø": "oe", "ë": "e",
                                 "é": "e", "è": "e", "í": "i", "'": ""})
HOSTNAME = "mailhost.example.net"

FIRST_NAMES = ["Anna", "Jürgen", "Sophie", "Lukas", "Marie", "Søren", "Claire", "Jean-Luc",
               "Ewa", "Grzegorz", "Hannah", "Olivier", "Björn", "Chiara", "David", "Zoë"]
LAST_NAMES = ["Müller", "Schmidt", "Weiß", "Dupont", "Nowak", "Rossi", "Andersen", "Brown",
              "Schröder", "García", "Fischer", "Lefèvre", "Kowalski", "Becker", "O'Neill"]
DOMAINS = ["example.com", "example.org", "firma-beispiel.de", "exemple.fr", "example.net"]
SUBJECTS = ["Rechnung {n}", "Angebot für Projekt {n}", "Quarterly report Q{q}",
            "Fotos vom Wochenende", "Vertragsentwurf – bitte prüfen", "Meeting notes {n}",
            "AW: Unterlagen für die Prüfung", "RE: Budget {y}", "WG: Lieferschein {n}",
            "Präsentation für Montag", "Scans", "Invoice #{n}", "Bewerbungsunterlagen",
            "Compte rendu de réunion", "Plans for the new office", "Übersicht Reisekosten {y}"]
WORDS = ("the and of to in for with on that this we you please find attached regarding our "
         "meeting report invoice project schedule update review draft version thanks best "
         "regards die der und für mit bitte anbei Unterlagen Grüße Termin nächste Woche Prüfung "
         "Rückmeldung Änderungen gerne vielen Dank le la les pour avec merci réunion").split()
ATTACHMENT_KINDS = [
    # (stem pattern, extension, MIME type, leading magic bytes)
    ("Rechnung_{y}-{n}", "pdf", "application/pdf", b"%PDF-1.5\n"),
    ("Angebot Müller GmbH {n}", "pdf", "application/pdf", b"%PDF-1.7\n"),
    ("scan{n:04d}", "pdf", "application/pdf", b"%PDF-1.4\n"),
    ("IMG_{y}0612_{n:06d}", "jpg", "image/jpeg", b"\xff\xd8\xff\xe0\x00\x10JFIF\x00"),
    ("Lageplan Straße {n}", "png", "image/png", b"\x89PNG\r\n\x1a\n"),
    ("Quarterly report Q{q} {y}", "xlsx",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", b"PK\x03\x04"),
    ("Präsentation final ({n})", "pptx",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation", b"PK\x03\x04"),
    ("contract draft v{q}", "docx",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document", b"PK\x03\x04"),
    ("résumé {n}", "pdf", "application/pdf", b"%PDF-1.6\n"),
    ("photos", "zip", "application/zip", b"PK\x03\x04"),
    ("données_{y}", "csv", "text/csv", b"id;name;montant\n"),
    ("Übersicht der Reisekosten und Belege für das Geschäftsjahr {y} – "
     "Abteilung Vertrieb Süd {n}", "pdf", "application/pdf", b"%PDF-1.5\n"),
    ("bericht", "txt", "application/octet-stream", b""),
]
# Names that mail programs give the same way in every mail (Outlook's pictures in the body and
# its fallback names, a billing system's invoices).
REPEATED_KINDS = [
    ("image001", "png", "image/png", b"\x89PNG\r\n\x1a\n"),
    ("ATT00001", "txt", "text/plain", b""),
    ("invoice", "pdf", "application/pdf", b"%PDF-1.5\n"),
]


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out", help="Maildir++ root to create (must not exist or be empty)")
    p.add_argument("--mails", type=int, default=2000)
    p.add_argument("--attachment-mb", type=float, default=500.0,
                   help="target base64 volume of all attachments, in 10^6 bytes")
    p.add_argument("--min-kb", type=int, default=10)
    p.add_argument("--max-kb", type=int, default=5 * 1024)
    p.add_argument("--per-mail", type=int, choices=range(0, 5),
                   help="attachments in every mail (default: 0 to 4, mostly few)")
    p.add_argument("--repeated-names", type=float, default=0.0, metavar="SHARE",
                   help="share of attachments named image001.png, ATT00001.txt or invoice.pdf")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--manifest", help="write a JSON summary (counts, sizes) to this file")
    return p.parse_args()


def base64_size(n):
    groups = (n + 2) // 3 * 4
    return groups + (groups + 75) // 76  # encodebytes ends every 76-character line with LF


def attachment_sizes(rng, count, min_b, max_b, target_b64):
    """Skewed log-uniform sizes: size = min * (max/min)^(u^k), with k chosen so that the base64
    volume meets the target. The draws u are fixed first, so k only reshapes the same sample and
    the smallest and largest files stay near the bounds whatever the target."""
    us = [rng.random() for _ in range(count)]
    if count == 0:
        return []
    ratio = max_b / min_b

    def sizes(k):
        return [int(min_b * ratio ** (u ** k)) for u in us]

    def volume(k):
        return sum(base64_size(s) for s in sizes(k))

    lo, hi = 0.05, 64.0  # volume falls as k grows
    if volume(hi) > target_b64:
        return sizes(hi)
    if volume(lo) < target_b64:
        return sizes(lo)
    for _ in range(60):
        mid = math.sqrt(lo * hi)
        if volume(mid) > target_b64:
            lo = mid
        else:
            hi = mid
    return sizes(hi)


def encoded_word(text, separator="\n "):
    """RFC 2047 encoded words when the text is not plain ASCII: at most 75 characters each, no
    character split between two words, joined by folding white space."""
    if text.isascii():
        return text
    words, chunk = [], b""
    for ch in text:
        piece = ch.encode()
        if len(chunk) + len(piece) > 45:  # 45 bytes give 60 base64 characters
            words.append(chunk)
            chunk = b""
        chunk += piece
    words.append(chunk)
    return separator.join("=?UTF-8?B?" + base64.b64encode(w).decode() + "?=" for w in words)


def quoted_printable(text):
    out_lines = []
    for line in text.split("\n"):
        enc, width = [], 0
        for ch in line:
            piece = ch if (ch.isascii() and ch.isprintable() and ch != "=") else \
                "".join(f"={b:02X}" for b in ch.encode())
            if width + len(piece) > 75:
                enc.append("=\n")
                width = 0
            enc.append(piece)
            width += len(piece)
        if enc and enc[-1] in (" ", "\t"):  # trailing white space does not survive transport
            enc[-1] = f"={ord(enc[-1]):02X}"
        out_lines.append("".join(enc))
    return "\n".join(out_lines)


def filename_params(name, rng):
    """Content-Type name and Content-Disposition filename as mail programs write them: plain
    ASCII quoted; otherwise RFC 2231 (split into continuations when long) with an RFC 2047 name,
    or now and then the RFC 2047 form alone, as older Outlook versions do."""
    if name.isascii():
        return f'name="{name}"', f'filename="{name}"'
    if rng.random() < 0.25:
        word = encoded_word(name)
        return f'name="{word}"', f'filename="{word}"'
    value = quote(name.encode(), safe="")
    if len(value) <= 60:
        return f'name="{encoded_word(name)}"', f"filename*=UTF-8''{value}"
    chunks = [value[i:i + 60] for i in range(0, len(value), 60)]
    # Never cut a %XX escape in two.
    for i in range(len(chunks) - 1):
        cut = chunks[i].rfind("%", len(chunks[i]) - 2)
        if cut != -1:
            chunks[i + 1] = chunks[i][cut:] + chunks[i + 1]
            chunks[i] = chunks[i][:cut]
    params = [f"filename*0*=UTF-8''{chunks[0]}"]
    params += [f"filename*{i}*={c}" for i, c in enumerate(chunks[1:], start=1)]
    return f'name="{encoded_word(name)}"', ";\n ".join(params)


class Person:
    def __init__(self, rng):
        first, last = rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES)
        self.name = f"{first} {last}"
        local = f"{first}.{last}".lower()
        local = local.translate(TRANSLITERATION).encode("ascii", "ignore").decode()
        self.address = f"{local}@{rng.choice(DOMAINS)}"

    def header(self):
        return f"{encoded_word(self.name)} <{self.address}>"


def prose(rng, words):
    lines, line = [], []
    for _ in range(words):
        line.append(rng.choice(WORDS))
        if len(" ".join(line)) > 66:
            lines.append(" ".join(line))
            line = []
    lines.append(" ".join(line))
    return "\n".join(lines)


def text_part(text):
    if text.isascii():
        return "Content-Type: text/plain; charset=us-ascii\nContent-Transfer-Encoding: 7bit\n\n" \
            + text + "\n"
    return ("Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n"
            "\n" + quoted_printable(text) + "\n")


def html_part(text, cid=None):
    paragraphs = "".join(f"<p>{p}</p>\n" for p in text.split("\n") if p)
    picture = f'<p><img src="cid:{cid}" alt="picture"></p>\n' if cid else ""
    html = ("<html><head><meta charset=\"utf-8\"></head><body>\n" + paragraphs + picture +
            "</body></html>")
    return ("Content-Type: text/html; charset=UTF-8\nContent-Transfer-Encoding: quoted-printable\n"
            "\n" + quoted_printable(html) + "\n")


def multipart(kind, boundary, parts):
    out = [f'Content-Type: multipart/{kind};\n boundary="{boundary}"\n\n']
    if kind == "mixed":
        out.append("This is a multi-part message in MIME format.\n")
    for part in parts:
        out.append(f"\n--{boundary}\n")
        out.append(part)
    out.append(f"\n--{boundary}--\n")
    return "".join(out)


class Attachment:
    def __init__(self, rng, size, serial, year, repeated=None):
        stem, ext, mime, magic = rng.choice(ATTACHMENT_KINDS)
        self.name = stem.format(n=serial, q=rng.randint(1, 4), y=year) + "." + ext
        if repeated:
            stem, ext, mime, magic = repeated
            self.name = stem + "." + ext
        self.mime = mime
        self.size = size
        self.magic = magic[:size]

    def part(self, rng, cid=None):
        content = self.magic + rng.randbytes(self.size - len(self.magic))
        self.sha1 = hashlib.sha1(content).hexdigest()
        ctype_name, disp_name = filename_params(self.name, rng)
        disposition = "inline" if cid else "attachment"
        head = (f"Content-Type: {self.mime};\n {ctype_name}\n"
                f"Content-Disposition: {disposition};\n {disp_name}\n"
                "Content-Transfer-Encoding: base64\n")
        if cid:
            head += f"Content-ID: <{cid}>\n"
        return head + "\n" + base64.encodebytes(content).decode("ascii")


def build_mail(rng, index, when, attachments):
    sender, to = Person(rng), Person(rng)
    cc = [Person(rng) for _ in range(rng.choice([0, 0, 0, 1, 2]))]
    year = when.year
    subject = rng.choice(SUBJECTS).format(n=rng.randint(1000, 99999), q=rng.randint(1, 4), y=year)
    message_id = f"<{index:05d}.{rng.getrandbits(48):012x}@{sender.address.split('@')[1]}>"
    date = format_datetime(when)
    mailer = rng.choice(["X-Mailer: Microsoft Outlook 16.0",
                         "User-Agent: Mozilla Thunderbird 115.5.0",
                         "X-Mailer: Apple Mail (2.3731.700.6)",
                         "User-Agent: Mutt/2.2.12 (2023-09-09)"])
    headers = [
        f"Return-Path: <{sender.address}>",
        f"Delivered-To: {to.address}",
        f"Received: from mail.{sender.address.split('@')[1]} (mail.{sender.address.split('@')[1]}"
        f" [192.0.2.{rng.randint(1, 254)}])\n\tby mx.example.net (Postfix) with ESMTPS id"
        f" {rng.getrandbits(40):010X}\n\tfor <{to.address}>; {date}",
        f"Message-ID: {message_id}",
        f"Date: {date}",
        f"From: {sender.header()}",
        f"To: {to.header()}",
    ]
    if cc:
        headers.append("Cc: " + ",\n ".join(p.header() for p in cc))
    headers.append(f"Subject: {encoded_word(subject)}")
    if subject.startswith(("AW:", "RE:", "WG:")):
        ref = f"<{rng.getrandbits(64):016x}@{rng.choice(DOMAINS)}>"
        headers += [f"In-Reply-To: {ref}", f"References: {ref}"]
    headers += [mailer, "MIME-Version: 1.0", "Content-Language: " + rng.choice(["de-DE", "en-US",
                                                                                 "fr-FR"])]

    text = f"Hallo {to.name.split()[0]},\n\n" + prose(rng, rng.randint(30, 400)) + \
        f"\n\n-- \n{sender.name}\n"
    style = rng.random()
    boundary = f"----=_Part_{index}_{rng.getrandbits(32):08x}"
    rest = list(attachments)
    if style < 0.45:
        body = text_part(text)
    elif style < 0.8 or not rest:
        body = multipart("alternative", boundary + "_alt", [text_part(text), html_part(text)])
    else:
        # An HTML body with a picture shown inline by "cid:"; the picture is one of the mail's
        # attachments, as Outlook counts it.
        picture = rest.pop(0)
        picture.mime, picture.name = "image/png", picture.name.rsplit(".", 1)[0] + ".png"
        cid = f"image001.png@01DA{rng.getrandbits(32):08X}"
        related = multipart("related", boundary + "_rel",
                            [html_part(text, cid), picture.part(rng, cid)])
        body = multipart("alternative", boundary + "_alt", [text_part(text), related])
    if not attachments:
        return "\n".join(headers) + "\n" + body
    parts = [body] + [a.part(rng) for a in rest]
    return "\n".join(headers) + "\n" + multipart("mixed", boundary, parts)


def maildir_name(rng, index, stamp, size):
    flags = "".join(sorted(rng.choices(["S", "RS", "FS", "", "S"], k=1)[0]))
    if rng.random() < 0.2:  # as mbsync names the files it fetched
        return f"{stamp}.{4000 + index % 900}_{index}.{HOSTNAME},U={index + 1}:2,{flags}"
    return (f"{stamp}.M{rng.randint(0, 999999)}P{10000 + index}Q{index % 7 + 1}.{HOSTNAME},"
            f"S={size}:2,{flags}")


def main():
    args = parse_args()
    if os.path.exists(args.out) and os.listdir(args.out):
        sys.exit(f"{args.out}: exists and is not empty")
    rng = random.Random(args.seed)
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(args.out, sub), exist_ok=True)

    if args.per_mail is None:
        counts = rng.choices([0, 1, 2, 3, 4], weights=[30, 30, 20, 12, 8], k=args.mails)
    else:
        counts = [args.per_mail] * args.mails
    sizes = attachment_sizes(rng, sum(counts), args.min_kb * KB, args.max_kb * KB,
                             args.attachment_mb * 1e6)
    rng.shuffle(sizes)
    start = datetime(2023, 1, 1, tzinfo=timezone.utc).timestamp()
    span = 2 * 365 * 86400
    stamps = sorted(int(start + rng.random() * span) for _ in range(args.mails))

    # A generator of its own, so that the other names and all contents stay what the seed gives.
    repeat_rng = random.Random(f"repeated-{args.seed}")
    total_bytes = decoded = 0
    serial = 0
    digests = []
    for i, count in enumerate(counts):
        stamp = stamps[i]
        when = datetime.fromtimestamp(stamp, timezone.utc)
        attachments = []
        for _ in range(count):
            repeated = None
            if args.repeated_names > 0 and repeat_rng.random() < args.repeated_names:
                repeated = repeat_rng.choice(REPEATED_KINDS)
            attachments.append(Attachment(rng, sizes[serial], serial + 1, when.year, repeated))
            decoded += sizes[serial]
            serial += 1
        data = build_mail(rng, i, when, attachments).encode("utf-8")
        digests += [a.sha1 for a in attachments]
        path = os.path.join(args.out, "cur", maildir_name(rng, i, stamp, len(data)))
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (stamp, stamp))  # the IMAP internal date, as Dovecot takes it
        total_bytes += len(data)

    summary = {"mails": args.mails, "attachments": serial, "attachment_bytes": decoded,
               "smallest": min(sizes, default=0), "largest": max(sizes, default=0),
               "message_bytes": total_bytes, "seed": args.seed}
    print(json.dumps(summary))
    if args.manifest:  # with the SHA-1 of every attachment, to check what a tool extracted
        with open(args.manifest, "w") as f:
            json.dump(dict(summary, sha1=digests), f, indent=0)


if __name__ == "__main__":
    main()
