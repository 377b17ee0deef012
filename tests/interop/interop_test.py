#!/usr/bin/env python3
"""quillbox and the real programs that share its Maildir: Dovecot serving the store over IMAP,
mbsync syncing a local copy with it, Dovecot's LDA delivering into it.

    QUILLBOX=build/default/apps/quillbox/quillbox tests/interop/interop_test.py [-v] [Test.name]

Each test starts a Dovecot of its own in a temporary folder and removes it, with every program
it started, when it ends or fails.
"""

import os
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

TEST_TIMEOUT = 240  # seconds; ctest's own timeout is longer, so that the cleanup still runs

FETCH_ITEM = re.compile(rb"UID (\d+)|RFC822\.SIZE (\d+)|FLAGS \(([^)]*)\)|INTERNALDATE \"([^\"]+)\"")


def parse_fetch(data):
    """imaplib's FETCH answer as {uid: {"size", "flags", "date", "body"}}."""
    found = {}
    for item in data:
        if isinstance(item, tuple):
            head, body = item
        elif isinstance(item, bytes) and item != b")":
            head, body = item, None
        else:
            continue
        fields = {"body": body}
        for uid, size, flags, date in FETCH_ITEM.findall(head):
            if uid:
                fields["uid"] = int(uid)
            if size:
                fields["size"] = int(size)
            if flags or b"FLAGS ()" in head:
                fields["flags"] = set(flags.decode().split()) - {"\\Recent"}
            if date:
                fields["date"] = date.decode()
        if "uid" in fields:
            found.setdefault(fields["uid"], {}).update(
                {k: v for k, v in fields.items() if v is not None})
    return found


def check(typ, data, what):
    if typ != "OK":
        raise AssertionError(f"{what}: {typ} {data}")
    return data


def seed_flags(n, keywords=False):
    """The flags a test mail starts with; keywords (Dovecot keeps them as the letters a-z of
    the file name) when the peer keeps them: mbsync 1.4 does not sync them."""
    flags = ["$Forwarded"] if keywords and n % 4 == 0 else []
    if n % 3 == 0:
        flags.append("\\Seen")
    if n % 5 == 0:
        flags.append("\\Flagged")
    if n % 7 == 0:
        flags.append("\\Answered")
    return flags


def seed_date(n):
    return f'"09-Mar-2009 {10 + n // 60:02d}:{n % 60:02d}:{n % 53:02d} +0100"'


class Interop(unittest.TestCase):
    def setUp(self):
        binary = os.environ.get("QUILLBOX")
        if not binary or not os.access(binary, os.X_OK):
            self.fail("QUILLBOX must name the built quillbox program")
        self.root = tempfile.mkdtemp(prefix="quillbox-interop-")
        os.chmod(self.root, 0o755)  # for the mail user, when root runs the test
        self.addCleanup(shutil.rmtree, self.root, True)
        self.dovecot = peers.PrivateDovecot(os.path.join(self.root, "dovecot"))
        os.makedirs(self.dovecot.root)
        self.addCleanup(self.dovecot.stop)
        self.dovecot.start()
        self.binary = binary
        self.quillboxes = []
        self.addCleanup(lambda: [q.stop_all() for q in self.quillboxes])
        self.started = time.monotonic()

        def too_long(*_):
            raise TimeoutError(f"the test ran longer than {TEST_TIMEOUT} s")

        signal.signal(signal.SIGALRM, too_long)
        signal.alarm(TEST_TIMEOUT)
        self.addCleanup(signal.alarm, 0)
        self.addCleanup(self.report)

    def report(self):
        print(f"\n{self.id()}: {time.monotonic() - self.started:.1f} s", file=sys.stderr)
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = result is None or any(test is self for test, _ in result.failures + result.errors)
        if failed:
            print("--- Dovecot's log\n" + self.dovecot.log(), file=sys.stderr)
            for q in self.quillboxes:
                for name in ("quillbox.out", "quillbox.err"):
                    path = os.path.join(q.home, name)
                    if os.path.exists(path):
                        with open(path, errors="replace") as f:
                            print(f"--- {name}\n{f.read()}", file=sys.stderr)

    def quillbox(self, store, as_mail_user):
        q = peers.Quillbox(self.binary, os.path.join(self.root, f"home{len(self.quillboxes)}"),
                           store, (self.dovecot.uid, self.dovecot.gid) if as_mail_user else None)
        self.quillboxes.append(q)
        return q

    def append(self, imap, n, size=2000, keywords=False, folder="INBOX"):
        check(*imap.append(folder, "(" + " ".join(seed_flags(n, keywords)) + ")", seed_date(n),
                           peers.mail_with_attachment(n, size)), f"APPEND {n}")

    def server_state(self, imap, folder="INBOX"):
        """A folder of the server: Message-ID -> list of {uid, flags, date, size, body}."""
        typ, data = imap.select(folder)
        check(typ, data, "SELECT")
        typ, data = imap.uid("FETCH", "1:*", "(FLAGS INTERNALDATE RFC822.SIZE BODY.PEEK[])")
        check(typ, data, "FETCH")
        by_id = {}
        if data == [None]:
            return by_id
        for uid, fields in parse_fetch(data).items():
            fields["uid"] = uid
            by_id.setdefault(peers.message_id(fields["body"]), []).append(fields)
        return by_id

    def assert_dovecot_clean(self):
        self.assertEqual(self.dovecot.errors(), [], "Dovecot logged errors")

    def assert_processed(self, body, n):
        names = peers.attachments_of(body)
        self.assertNotIn(f"doc{n}.pdf", names, f"mail {n} still holds its attachment")
        self.assertIn("Quillbox.txt", names, f"mail {n} was not processed")

    # (a) mbsync pulls the mails, quillbox processes the local copy, mbsync pushes the result.
    def test_mbsync_round_trip(self):
        count = 50
        imap = self.dovecot.client()
        for n in range(1, count + 1):
            self.append(imap, n)
        before = self.server_state(imap)
        imap.logout()
        sync = peers.Mbsync(os.path.join(self.root, "mbsync"), self.dovecot)

        def synced(what):
            status, output = sync.sync()
            self.assertEqual(status, 0, f"mbsync {what}: {output}")
            # The password in the clear is the loopback test server's plain login, not a sync
            # problem; every other warning or error is.
            problems = [line for line in output.splitlines()
                        if re.search(r"warning|error", line, re.I)
                        and "Password is being sent in the clear" not in line]
            self.assertEqual(problems, [], f"mbsync {what}")

        synced("pull")
        local = [f for sub in ("cur", "new") for f in os.listdir(os.path.join(sync.local, sub))]
        self.assertEqual(len(local), count)
        self.assertTrue(all(",U=" in f for f in local), local[:3])

        q = self.quillbox(sync.local, as_mail_user=False)
        status, out, err = q.run("process", timeout=180)
        self.assertEqual((status, out), (0, f"Processed e-mails: {count} of {count}\n"), err)
        filed = q.filed()
        for n in range(1, count + 1):
            self.assertEqual(len(filed.get(f"doc{n}.pdf", [])), 1, n)

        synced("push")
        synced("again")  # nothing left to do, nothing goes wrong

        imap = self.dovecot.client()
        after = self.server_state(imap)
        imap.logout()
        self.assertEqual(len(after), count, sorted(after))
        for n in range(1, count + 1):
            mid = f"<interop-{n}@example.org>"
            self.assertEqual(len(after.get(mid, [])), 1, f"mail {n} on the server")
            old, new = before[mid][0], after[mid][0]
            self.assert_processed(new["body"], n)
            self.assertEqual(new["flags"], old["flags"], f"flags of mail {n}")
            self.assertEqual(new["date"], old["date"], f"INTERNALDATE of mail {n}")
            self.assertEqual(len(new["body"]), new["size"])
        local = [f for sub in ("cur", "new") for f in os.listdir(os.path.join(sync.local, sub))]
        self.assertEqual(len(local), count)
        self.assert_dovecot_clean()

    # (b) quillbox on the server's own Maildir while an IMAP client holds INBOX selected and
    # fetches: it sees each processed mail go (EXPUNGE) and come back new, never a torn FETCH.
    # A sub-folder whose name Dovecot writes in modified UTF-7 is processed with it.
    def test_process_under_a_selected_folder(self):
        count = 20
        sub = '"&AMQ-rger &- Co.2024"'  # "Ärger & Co/2024"
        imap = self.dovecot.client()
        check(*imap.create(sub), "CREATE")
        for n in range(101, 104):
            self.append(imap, n, folder=sub)
        for n in range(1, count + 1):
            self.append(imap, n, size=200_000, keywords=True)
        before = self.server_state(imap)
        originals = {fields[0]["uid"]: fields[0]["body"] for fields in before.values()}

        q = self.quillbox(self.dovecot.mail, as_mail_user=True)
        status, out, err = q.run("folders")
        self.assertEqual((status, out.splitlines()),
                         (0, [f"\\\\mail\\Inbox\t{count} items\t{count} with attachments",
                              "\\\\mail\\Ärger & Co\t0 items\t0 with attachments",
                              "\\\\mail\\Ärger & Co\\2024\t3 items\t3 with attachments"]), err)
        run = q.start("process", "--folder", "\\\\mail", "--subfolders")
        fetches, seen_processed, told_expunged = 0, 0, 0
        while True:
            done = run.poll() is not None
            imap.noop()
            typ, data = imap.uid("FETCH", "1:*", "(FLAGS RFC822.SIZE BODY.PEEK[])")
            self.assertNotEqual(typ, "BAD", data)
            issued = imap.untagged_responses.pop("EXPUNGEISSUED", None) is not None
            if typ == "OK" and data != [None]:
                for uid, fields in parse_fetch(data).items():
                    body = fields.get("body")
                    if body is None and issued:
                        # RFC 5530: the file went between the server's look and its read, and
                        # the server says so; the client learns of the EXPUNGE at its next step.
                        told_expunged += 1
                        continue
                    self.assertIsNotNone(body, f"FETCH of UID {uid} without its body: {fields}")
                    self.assertEqual(len(body), fields["size"], f"UID {uid}: torn FETCH")
                    if uid in originals:
                        self.assertEqual(body, originals[uid], f"UID {uid} changed in place")
                    else:
                        n = int(re.search(rb"interop-(\d+)@", body).group(1))
                        self.assert_processed(body, n)
                        seen_processed += 1
                fetches += 1
            if done:
                break
        self.assertEqual(run.wait(), 0, q.err())
        self.assertEqual(q.out(), f"Processed e-mails: {count + 3} of {count + 3}\n", q.err())
        imap.noop()
        expunged = imap.untagged_responses.get("EXPUNGE", [])
        after = self.server_state(imap)
        archived = self.server_state(imap, sub)
        imap.logout()
        self.assertEqual(sorted(archived), [f"<interop-{n}@example.org>" for n in range(101, 104)])
        for mid, copies in archived.items():
            self.assertEqual(len(copies), 1, mid)
            self.assert_processed(copies[0]["body"], int(mid[9:12]))
        print(f"{fetches} FETCHes of the whole folder during the run, {seen_processed} processed "
              f"mails seen, {told_expunged} answered NIL with EXPUNGEISSUED", file=sys.stderr)
        self.assertGreaterEqual(fetches, 2)
        self.assertEqual(len(expunged), count, "each original expunged once")
        self.assertEqual(len(after), count)
        for mid, copies in after.items():
            self.assertEqual(len(copies), 1, mid)
            new = copies[0]
            n = int(re.search(r"interop-(\d+)@", mid).group(1))
            self.assertNotIn(new["uid"], originals, f"mail {n} kept its UID but changed")
            self.assert_processed(new["body"], n)
            self.assertEqual(new["flags"], before[mid][0]["flags"], f"flags of mail {n}")
            self.assertEqual(new["date"], before[mid][0]["date"], f"INTERNALDATE of mail {n}")
        self.assert_dovecot_clean()

    # (c) A flag set over IMAP while quillbox is in the middle of that very mail: quillbox is
    # stopped (SIGSTOP) as soon as the mail's attachment is filed, the client flags the mail,
    # quillbox goes on. A flag the server applied to the mail survives into its processed
    # version; the mail exists once.
    def test_flag_set_while_a_mail_is_processed(self):
        count = 20
        imap = self.dovecot.client()
        for n in range(1, count + 1):
            self.append(imap, n, size=400_000, keywords=True)
        before = self.server_state(imap)
        uid_of = {int(re.search(r"interop-(\d+)@", mid).group(1)): f[0]["uid"]
                  for mid, f in before.items()}

        q = self.quillbox(self.dovecot.mail, as_mail_user=True)
        run = q.start("process")
        applied = {}  # n -> the flag the server set on the original
        in_middle = 0
        while run.poll() is None:
            names = q.filed()
            filed = [n for n in range(1, count + 1) if n not in applied and f"doc{n}.pdf" in names]
            if not filed:
                time.sleep(0.001)
                continue
            run.send_signal(signal.SIGSTOP)
            try:
                for n in filed:
                    original_there = any(
                        f.split(":")[0] in self.uidlist_bases(uid_of[n])
                        for sub in ("cur", "new")
                        for f in os.listdir(os.path.join(self.dovecot.mail, sub)))
                    flag = "\\Flagged" if "\\Flagged" not in seed_flags(n) else "$Label1"
                    typ, data = imap.uid("STORE", str(uid_of[n]), "+FLAGS", f"({flag})")
                    self.assertEqual(typ, "OK", data)
                    answer = parse_fetch([d for d in data if isinstance(d, bytes)])
                    if flag in answer.get(uid_of[n], {}).get("flags", set()):
                        applied[n] = flag
                        in_middle += original_there
                    else:
                        applied[n] = None  # the original was already gone: no flag to keep
            finally:
                run.send_signal(signal.SIGCONT)
        self.assertEqual(run.wait(), 0, q.err())
        after = self.server_state(imap)
        imap.logout()
        print(f"flags set on {sum(1 for f in applied.values() if f)} mails, "
              f"{in_middle} of them while their original was still in place", file=sys.stderr)
        self.assertGreater(in_middle, 0, "no flag was set while a mail was in the middle")
        self.assertEqual(len(after), count)
        for n in range(1, count + 1):
            copies = after[f"<interop-{n}@example.org>"]
            self.assertEqual(len(copies), 1, n)
            self.assert_processed(copies[0]["body"], n)
            expected = set(seed_flags(n, True)) | ({applied[n]} if applied.get(n) else set())
            self.assertEqual(copies[0]["flags"], expected, f"flags of mail {n}")
        self.assert_dovecot_clean()

    def uidlist_bases(self, uid):
        """The file base names Dovecot's uidlist gives the UID."""
        bases = set()
        with open(os.path.join(self.dovecot.mail, "dovecot-uidlist"), errors="replace") as f:
            for line in f:
                parts = line.split()
                if parts and parts[0] == str(uid):
                    name = parts[-1].lstrip(":")
                    bases.add(name.split(":")[0])
        return bases

    # (d) quillbox watch on the server's Maildir, the mails delivered by Dovecot's LDA.
    def test_watch_files_mail_delivered_by_the_lda(self):
        q = self.quillbox(self.dovecot.mail, as_mail_user=True)
        for args in (("settings", "set", "Options", "OptionsCheckBoxWatchInBox", "True"),
                     ("settings", "set", "Options", "TextBoxDelay", "1")):
            status, out, err = q.run(*args)
            self.assertEqual(status, 0, err)
        watch = q.start("watch")
        peers.wait_until(lambda: "watching" in q.err() or watch.poll() is not None, 30,
                         "the watcher to start")
        self.assertIsNone(watch.poll(), q.err())
        count = 5
        for n in range(1, count + 1):
            self.dovecot.deliver(peers.mail_with_attachment(n))
        peers.wait_until(
            lambda: all(f"doc{n}.pdf" in q.filed() for n in range(1, count + 1)), 60,
            "the delivered mails' attachments to be filed")
        imap = self.dovecot.client()
        peers.wait_until(
            lambda: all(
                len(c) == 1 and "Quillbox.txt" in peers.attachments_of(c[0]["body"])
                for c in self.server_state(imap).values()), 30,
            "the processed mails on the server")
        after = self.server_state(imap)
        imap.logout()
        watch.send_signal(signal.SIGTERM)
        self.assertEqual(watch.wait(timeout=30), 0, q.err())
        self.assertEqual(len(after), count)
        for n in range(1, count + 1):
            self.assertEqual(len(q.filed()[f"doc{n}.pdf"]), 1)
            self.assert_processed(after[f"<interop-{n}@example.org>"][0]["body"], n)
        self.assert_dovecot_clean()


if __name__ == "__main__":
    unittest.main()
