#!/usr/bin/env bash
# Writes a small sample mailbox (Maildir++) for trying Quillbox: mails with a PDF, a photo, an
# inline "cid:" picture, an attached message, a signed mail, a private mail and an invoice from
# a supplier whose own rule files PDFs apart. Every byte here is our own text.
#   scripts/sample-mailbox.sh DIR
set -euo pipefail
root=${1:?usage: sample-mailbox.sh DIR}
if [ -e "$root/cur" ]; then echo "sample-mailbox: $root exists already" >&2; exit 1; fi
mkdir -p "$root"/{cur,new,tmp} "$root"/.Sent\ Items/{cur,new,tmp}

b64() { base64 -w 76; }

# A one-page PDF that says "Quarterly figures".
pdf() {
  local text="BT /F1 24 Tf 72 760 Td ($1) Tj ET"
  printf '%s\n' '%PDF-1.4' \
    '1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj' \
    '2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj' \
    '3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R' \
    '/Resources << /Font << /F1 5 0 R >> >> >> endobj' \
    "4 0 obj << /Length ${#text} >> stream" "$text" \
    'endstream endobj' \
    '5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj' \
    'trailer << /Root 1 0 R >>' '%%EOF'
}

# A 2x2 PNG: red, green, blue and white pixels (base64).
png() {
  printf '%s\n' 'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAE0lEQVR42mP4z8DAsACIGf4DAQAclwWc+3HWXgAAAABJRU5ErkJggg=='
}

n=0
# mail FOLDER FLAGS MINUTES-AGO: the message on stdin, its time the received time.
mail() {
  n=$((n + 1))
  local file="$root/$1/cur/sample$n.quillbox:2,$2"
  cat > "$file"
  touch -d "@$(($(date +%s) - $3 * 60))" "$file"
}

mail . S 600 <<EOF
From: Anna Berger <anna.berger@example.org>
To: Erika Mustermann <erika@example.com>
Subject: Quarterly figures
Date: $(date -R -d '-10 hours')
Message-ID: <sample-1@example.org>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="=-b1"

--=-b1
Content-Type: text/plain; charset=utf-8

Hello Erika,

here are the figures of the last quarter.

Anna

--=-b1
Content-Type: application/pdf; name="Q3 figures.pdf"
Content-Disposition: attachment; filename="Q3 figures.pdf"
Content-Transfer-Encoding: base64

$(pdf 'Quarterly figures' | b64)
--=-b1--
EOF

mail . S 480 <<EOF
From: Tom Fischer <tom@example.net>
To: Erika Mustermann <erika@example.com>
Subject: Photo from the summer party
Date: $(date -R -d '-8 hours')
Message-ID: <sample-2@example.net>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="=-b2"

--=-b2
Content-Type: text/plain; charset=utf-8

Hi, the photo I promised.

--=-b2
Content-Type: image/png; name="summer party.png"
Content-Disposition: attachment; filename="summer party.png"
Content-Transfer-Encoding: base64

$(png)
--=-b2--
EOF

mail . S 360 <<EOF
From: Kite Newsletter <news@kite.example>
To: erika@example.com
Subject: Kite newsletter: spring colours
Date: $(date -R -d '-6 hours')
Message-ID: <sample-3@kite.example>
MIME-Version: 1.0
Content-Type: multipart/related; boundary="=-b3"; type="text/html"

--=-b3
Content-Type: text/html; charset=utf-8

<html><body><p><img src="cid:logo@kite.example" alt="logo"></p>
<p>Spring colours are here. The logo above is part of this mail, not a file.</p></body></html>

--=-b3
Content-Type: image/png; name="logo.png"
Content-ID: <logo@kite.example>
Content-Disposition: inline; filename="logo.png"
Content-Transfer-Encoding: base64

$(png)
--=-b3--
EOF

mail . S 240 <<EOF
From: Anna Berger <anna.berger@example.org>
To: Erika Mustermann <erika@example.com>
Subject: Fwd: Meeting notes
Date: $(date -R -d '-4 hours')
Message-ID: <sample-4@example.org>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="=-b4"

--=-b4
Content-Type: text/plain; charset=utf-8

The notes from Tuesday, as the original mail.

--=-b4
Content-Type: message/rfc822
Content-Disposition: attachment; filename="Meeting notes.eml"

From: Paul Weber <paul@example.org>
To: Anna Berger <anna.berger@example.org>
Subject: Meeting notes
Date: $(date -R -d '-2 days')
MIME-Version: 1.0
Content-Type: text/plain; charset=utf-8

1. Budget approved.
2. Next meeting on Friday.

--=-b4--
EOF

mail . S 180 <<EOF
From: Legal Department <legal@example.com>
To: Erika Mustermann <erika@example.com>
Subject: Signed: contract amendment
Date: $(date -R -d '-3 hours')
Message-ID: <sample-5@example.com>
MIME-Version: 1.0
Content-Type: multipart/signed; protocol="application/pkcs7-signature"; micalg=sha-256;
 boundary="=-b5"

--=-b5
Content-Type: text/plain; charset=utf-8

The amendment is agreed. This mail is signed and stays as it is.

--=-b5
Content-Type: application/pkcs7-signature; name="smime.p7s"
Content-Disposition: attachment; filename="smime.p7s"
Content-Transfer-Encoding: base64

$(printf 'sample signature, not a real one' | b64)
--=-b5--
EOF

mail . S 120 <<EOF
From: Dr. Vogel <praxis@example.net>
To: Erika Mustermann <erika@example.com>
Subject: Your lab results
Date: $(date -R -d '-2 hours')
Message-ID: <sample-6@example.net>
Sensitivity: Private
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="=-b6"

--=-b6
Content-Type: text/plain; charset=utf-8

Private: the results are attached. Quillbox leaves private mails alone unless told otherwise.

--=-b6
Content-Type: application/pdf; name="results.pdf"
Content-Disposition: attachment; filename="results.pdf"
Content-Transfer-Encoding: base64

$(pdf 'Lab results' | b64)
--=-b6--
EOF

mail . S 60 <<EOF
From: Northwind Supplies <invoices@northwind.example>
To: Erika Mustermann <erika@example.com>
Subject: Invoice 2026-0412
Date: $(date -R -d '-1 hours')
Message-ID: <sample-7@northwind.example>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="=-b7"

--=-b7
Content-Type: text/html; charset=utf-8

<html><body><p>Dear customer,</p><p>please find our invoice attached.</p></body></html>

--=-b7
Content-Type: application/pdf; name="Invoice 2026-0412.pdf"
Content-Disposition: attachment; filename="Invoice 2026-0412.pdf"
Content-Transfer-Encoding: base64

$(pdf 'Invoice 2026-0412' | b64)
--=-b7--
EOF

echo "sample mailbox written to $root ($n mails)"
