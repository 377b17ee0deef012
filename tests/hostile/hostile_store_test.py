#!/usr/bin/env python3
"""quillbox over hostile Maildir++ stores: odd folder names, files that are not mails, empty
files, directories and FIFOs where mails belong, symlinks, names without ":2,", duplicate base
names, huge headers, and good mails with attachments among them. Each store is generated from
a seed; `quillbox folders` and `quillbox process` run over it and must

- neither crash nor hang (a sanitizer report counts as a crash),
- leave every file that is not a mail it could process byte for byte as it was,
- lose no mail: each good mail ends processed exactly once with its attachment filed (equal
  MD5), or stays as it was,
- say, for each mail or folder it refuses, which one and why.

    QUILLBOX=build/default/apps/quillbox/quillbox tests/hostile/hostile_store_test.py [-v]
    HOSTILE_SEEDS=1-200 ...   more stores than the default
"""

import base64
import hashlib
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SANITIZER = re.compile(r"AddressSanitizer|LeakSanitizer|runtime error:|UndefinedBehaviorSanitizer")


def seeds():
    spec = os.environ.get("HOSTILE_SEEDS", "1-12")
    first, _, last = spec.partition("-")
    return range(int(first), int(last or first) + 1)


def good_mail(key, attachment, headers=""):
    b64 = base64.encodebytes(attachment).decode().replace("\n", "\r\n")
    return (f"From: Anna Berger <anna@example.org>\r\nTo: Erika <erika@example.com>\r\n"
            f"Subject: Good {key}\r\nDate: Mon, 09 Mar 2009 12:00:00 +0000\r\n"
            f"Message-ID: <good-{key}@example.org>\r\n{headers}MIME-Version: 1.0\r\n"
            f"Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
            f"--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello {key}.\r\n"
            f"--b1\r\nContent-Type: application/pdf; name=\"good-{key}.pdf\"\r\n"
            f"Content-Disposition: attachment; filename=\"good-{key}.pdf\"\r\n"
            f"Content-Transfer-Encoding: base64\r\n\r\n{b64}--b1--\r\n").encode()


class Store:
    """A generated hostile Maildir++ store and what it holds."""

    def __init__(self, root, seed):
        self.root = root
        self.rng = random.Random(seed)
        self.good = {}  # key -> the attachment's bytes
        self.paths = {}  # a good mail's file, relative to the root -> its key
        self.counter = 0
        self.build()

    def name(self, flags=":2,S"):
        self.counter += 1
        return f"{1236600000 + self.counter}.M{self.counter}P1.hostile{flags}"

    def maildir(self, path):
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(path, sub), exist_ok=True)

    def add_good(self, folder, sub="cur", flags=":2,S", headers=""):
        key = f"{os.path.basename(folder) or 'inbox'}-{self.counter}".replace(" ", "_")
        key = re.sub(r"[^A-Za-z0-9_.-]", "x", key)
        attachment = b"%PDF-1.4\n" + self.rng.randbytes(self.rng.choice((10, 3000, 70000)))
        self.good[key] = attachment
        path = os.path.join(folder, sub, self.name(flags))
        with open(path, "wb") as f:
            f.write(good_mail(key, attachment, headers))
        self.paths[os.path.relpath(path, self.root)] = key
        return path

    def hostile_items(self, folder):
        """One of each kind of hostile entry, picked at random, into the folder."""
        rng = self.rng
        cur, new = os.path.join(folder, "cur"), os.path.join(folder, "new")
        kinds = [
            lambda: open(os.path.join(rng.choice((cur, new)), self.name()), "wb").close(),
            lambda: self.write(cur, self.name(), rng.randbytes(rng.choice((1, 100, 5000)))),
            lambda: self.write(cur, self.name(), b"just some text, no header\n" * 20),
            lambda: self.write(cur, self.name(""), b"Subject: no info part\r\n\r\nbody\r\n"),
            lambda: os.makedirs(os.path.join(cur, self.name(":2,RS"), "cur")),
            lambda: os.mkfifo(os.path.join(rng.choice((cur, new)), self.name())),
            lambda: os.symlink("/nonexistent/mail", os.path.join(cur, self.name())),
            lambda: self.symlink_loop(cur),
            lambda: os.symlink(self.add_good(folder), os.path.join(cur, self.name(":2,F"))),
            lambda: self.duplicate_base(folder),
            lambda: self.add_good(folder, "new", ""),
            lambda: self.add_good(folder, "cur", ""),
            lambda: self.add_good(folder, headers="X-Huge: " + "h" * 400_000 + "\r\n"),
            lambda: self.add_good(folder, headers="".join(
                f"X-Many-{i}: {i}\r\n" for i in range(20_000))),
            lambda: self.write(cur, self.name(), b"Subject: " + b"s" * 2_000_000 + b"\r\n\r\n"),
            lambda: self.write(cur, self.name(), b"Content-Type: multipart/mixed; boundary=x\r\n"
                               b"\r\n--x\r\nContent-Type: application/pdf; name=a.pdf\r\n"
                               b"Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK"),
            lambda: self.write(os.path.join(folder, "tmp"), self.name(""), b"half written"),
            lambda: self.write(cur, ".hidden" + self.name(), b"Subject: dot file\r\n\r\n"),
            lambda: self.write(cur, self.name(":2,S\udcff".encode(
                "utf-8", "surrogateescape").decode("utf-8", "surrogateescape")),
                b"Subject: odd bytes in name\r\n\r\n"),
        ]
        for kind in rng.sample(kinds, rng.randint(4, len(kinds))):
            kind()

    def write(self, directory, name, data):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)

    def symlink_loop(self, cur):
        a, b = os.path.join(cur, self.name()), os.path.join(cur, self.name())
        os.symlink(b, a)
        os.symlink(a, b)

    def duplicate_base(self, folder):
        path = self.add_good(folder)
        base = os.path.basename(path).split(":")[0]
        key = self.paths[os.path.relpath(path, self.root)]
        for copy in (os.path.join(folder, "cur", base + ":2,FS"), os.path.join(folder, "new", base)):
            shutil.copy2(path, copy)
            self.paths[os.path.relpath(copy, self.root)] = key

    def build(self):
        rng = self.rng
        self.maildir(self.root)
        self.add_good(self.root)
        self.hostile_items(self.root)
        names = [".Archive", ".Archive.2024", ". ", ".a..b", ".&AMQ-rger &- Co", ".&AMQ", ".&-",
                 ".%41%", ".back\\slash", ".new\nline", ".Inbox", ".INBOX", "..", ".x.",
                 ".\udcff\udcfe", ".Trash", ".tab\there"]
        for name in rng.sample(names, rng.randint(3, len(names))):
            path = os.path.join(self.root, name)
            if name == "..":
                continue
            self.maildir(path)
            self.add_good(path)
            if rng.random() < 0.5:
                self.hostile_items(path)
        # Folders that are not whole: no cur/, cur/ a file, a file where a folder belongs, a
        # symlink to another folder, one to itself.
        odd = os.path.join(self.root, ".NoCur")
        os.makedirs(os.path.join(odd, "new"))
        self.write(os.path.join(odd, "new"), self.name(""), good_mail("nocur", b"x"))
        os.makedirs(os.path.join(self.root, ".CurIsFile"))
        self.write(os.path.join(self.root, ".CurIsFile"), "cur", b"not a directory")
        self.write(self.root, ".FileFolder", b"a file named like a folder")
        if os.path.isdir(os.path.join(self.root, ".Archive")):
            os.symlink(os.path.join(self.root, ".Archive"), os.path.join(self.root, ".Linked"))
        os.symlink(self.root, os.path.join(self.root, ".Self"))


def snapshot(root):
    """Every entry below root (without following links): relative path -> what it is."""
    found = {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            if dirpath == root and name.startswith("quillbox-"):
                continue  # the program's own files: its lock, its journal, the store's id
            st = os.lstat(path)
            if stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    found[rel] = ("file", hashlib.md5(f.read()).hexdigest())
            elif stat.S_ISLNK(st.st_mode):
                found[rel] = ("link", os.readlink(path))
            elif stat.S_ISDIR(st.st_mode):
                found[rel] = ("dir", None)
            else:
                found[rel] = ("other", stat.S_IFMT(st.st_mode))
    return found


def changes(before, after):
    return sorted(rel for rel in set(before) | set(after) if before.get(rel) != after.get(rel))


class MailText(bytes):
    """A file's bytes that know the file's name, for the messages of a failed check."""

    def __new__(cls, data, rel):
        text = super().__new__(cls, data)
        text.rel = rel
        return text

    def __repr__(self):
        return repr(self.rel)


class HostileStores(unittest.TestCase):
    def setUp(self):
        self.binary = os.environ.get("QUILLBOX")
        if not self.binary or not os.access(self.binary, os.X_OK):
            self.fail("QUILLBOX must name the built quillbox program")

    def quillbox(self, home, store, *args, timeout=60):
        env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_DATA_HOME": os.path.join(home, ".local/share"),
               "XDG_DOCUMENTS_DIR": os.path.join(home, "Documents"), "PATH": "/usr/bin:/bin",
               "LANG": "C.UTF-8"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        try:
            run = subprocess.run([self.binary, "--store", store] + list(args), env=env,
                                 capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired as e:
            self.fail(f"quillbox {' '.join(args)} hangs: {e.stderr}")
        out, err = run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace")
        self.assertGreaterEqual(run.returncode, 0, f"quillbox {args} crashed:\n{err}")
        self.assertIsNone(SANITIZER.search(err), err)
        return run.returncode, out, err

    def test_hostile_stores(self):
        for seed in seeds():
            with self.subTest(seed=seed):
                self.one_store(seed)

    def one_store(self, seed):
        work = tempfile.mkdtemp(prefix=f"quillbox-hostile-{seed}-")
        try:
            root = os.path.join(work, "Mail")
            store = Store(root, seed)
            home = os.path.join(work, "home")
            os.makedirs(home)
            before = snapshot(root)

            status, out, err = self.quillbox(home, root, "folders", "--mails")
            self.assertIn(status, (0, 1), out + err)
            now = snapshot(root)
            self.assertEqual(changes(before, now), [], "folders changed the store")

            status, out, err = self.quillbox(home, root, "process", "--folder", "\\\\Mail",
                                             "--subfolders")
            self.assertIn(status, (0, 1), out + err)
            after = snapshot(root)
            self.check_after(store, before, after, os.path.join(home, "Documents"),
                             status, out + err)
            if os.environ.get("HOSTILE_VERBOSE"):
                print(f"seed {seed}: status {status}, {len(store.good)} good mails, "
                      f"{len(changes(before, after))} entries changed, left: {self.left}, "
                      f"unexplained: {self.unexplained}\n"
                      f"{out}{err}",
                      file=sys.stderr)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def check_after(self, store, before, after, documents, status, output):
        filed = {}
        for dirpath, _, files in os.walk(documents):
            for name in files:
                with open(os.path.join(dirpath, name), "rb") as f:
                    filed.setdefault(name, []).append(f.read())
        # What went or changed was a good mail that is now processed.
        gone = {rel for rel, what in before.items() if after.get(rel) != what}
        for rel in sorted(gone):
            kind = before[rel][0]
            self.assertEqual(kind, "file", f"{rel!r} ({kind}) changed:\n{output}")
            key = store.paths.get(rel)
            self.assertIsNotNone(key, f"{rel!r}, not a mail quillbox can process, changed")
            copies = filed.get(f"good-{key}.pdf", [])
            self.assertIn(store.good[key], copies, f"{rel!r} went without its attachment filed")
        # Every good mail: processed once with its attachment filed once (equal bytes), or
        # left as it was; one left as it was is named in what the run said.
        texts = self.mail_texts(store.root, after)
        left = []
        for key, attachment in store.good.items():
            marker = f"<good-{key}@example.org>".encode()
            holders = [t for t in texts if marker in t]
            self.assertTrue(holders, f"mail {key} is lost:\n{output}")
            processed = [t for t in holders if b"Quillbox.txt" in t]
            copies = filed.get(f"good-{key}.pdf", [])
            self.assertLessEqual(len(processed), 1, f"mail {key} processed twice: {processed} (was {[r for r, k in store.paths.items() if k == key]})")
            if processed:
                self.assertEqual(copies, [attachment], f"mail {key}: not filed once, as it was")
            else:
                self.assertEqual(copies, [], f"mail {key} filed but not processed")
                left.append(key)
        self.left = left
        # Trash is left alone by design; ".INBOX" is read as the Inbox's other spelling.
        unexplained = [key for key in left if f'"Good {key}"' not in output]
        self.unexplained = unexplained
        self.assertEqual([key for key in unexplained if not key.startswith((".Trash-", ".INBOX-"))],
                         [], f"mails left without a word:\n{output}")

    def mail_texts(self, root, after):
        texts = []
        for rel, (kind, _) in after.items():
            if kind == "file":
                with open(os.path.join(root, rel), "rb") as f:
                    texts.append(MailText(f.read(5_000_000), rel))
        return texts


if __name__ == "__main__":
    unittest.main()
