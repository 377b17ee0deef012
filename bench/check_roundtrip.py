#!/usr/bin/env python3
"""Compares a Maildir after Quillbox removed every attachment with the Maildir before it.

Every mail must still be there exactly once (matched by Message-ID), with its flags, without
mbsync's ",U=" in the name, with the file time of the original (the IMAP internal date), with
the original's headers in the original order and its text and HTML bodies unchanged, and with
no base64 part left. Prints one line per problem and a summary; exits 1 on any problem.

    check_roundtrip.py ORIGINAL_MAILDIR PROCESSED_MAILDIR
"""

import email
import email.policy
import os
import sys


def mails(maildir):
    for sub in ("cur", "new"):
        folder = os.path.join(maildir, sub)
        for name in sorted(os.listdir(folder)):
            yield name, os.path.join(folder, name)


def flags(name):
    return name.split(":2,", 1)[1] if ":2," in name else ""


def bodies(message):
    """Decoded text/plain and text/html parts, in document order."""
    return [(part.get_content_type(), part.get_payload(decode=True))
            for part in message.walk()
            if part.get_content_type() in ("text/plain", "text/html")]


# The top part's type may change when the last attachment goes (multipart/mixed around a lone
# body); every other header must stay as it was, in its place. New headers may be added.
def header_list(message):
    return [(k.lower(), v) for k, v in message.items()
            if k.lower() not in ("content-type", "content-transfer-encoding")]


def is_subsequence(wanted, found):
    rest = iter(found)
    return all(any(item == other for other in rest) for item in wanted)


def load(path):
    with open(path, "rb") as f:
        return email.message_from_binary_file(f, policy=email.policy.compat32)


def main():
    original_dir, processed_dir = sys.argv[1:3]
    processed = {}
    problems = []
    for name, path in mails(processed_dir):
        message = load(path)
        key = message["Message-ID"]
        if key in processed:
            problems.append(f"{key}: twice ({name})")
        processed[key] = (name, path, message)

    checked = 0
    for name, path in mails(original_dir):
        before = load(path)
        key = before["Message-ID"]
        if key not in processed:
            problems.append(f"{key}: missing")
            continue
        new_name, new_path, after = processed.pop(key)
        checked += 1
        if flags(new_name) != flags(name):
            problems.append(f"{key}: flags {flags(name)!r} became {flags(new_name)!r}")
        if ",U=" in new_name and new_name != name:
            problems.append(f"{key}: rewritten file keeps ',U=': {new_name}")
        if int(os.stat(new_path).st_mtime) != int(os.stat(path).st_mtime):
            problems.append(f"{key}: file time changed")
        if not is_subsequence(header_list(before), header_list(after)):
            problems.append(f"{key}: headers changed or reordered")
        if bodies(after) != bodies(before):
            problems.append(f"{key}: body text differs")
        if any(part.get("Content-Transfer-Encoding", "").lower() == "base64"
               for part in after.walk()):
            problems.append(f"{key}: a base64 part is left")
    for key in processed:
        problems.append(f"{key}: not in the original Maildir")

    for problem in problems[:50]:
        print(problem)
    print(f"checked {checked} mails against the originals: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
