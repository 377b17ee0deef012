"""The real programs that share a Maildir with quillbox, each started privately for one test.

PrivateDovecot is a Dovecot of its own: configuration, runtime files, logs and the Maildir++
store in one temporary folder, the IMAP service on 127.0.0.1 at a free port, one user with a
static password, every process running as the caller (root or not). Mbsync syncs a local
Maildir++ folder with it as users configure mbsync (",U=" names, expunges both ways).
Quillbox runs the built program in a temporary HOME, as tests/apps do.
"""

import ctypes
import email
import email.policy
import grp
import imaplib
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

USER = "erika"
PASSWORD = "interop-secret"


def program(name, *candidates):
    """The path of an installed program, or an error that says how to install it."""
    for path in (shutil.which(name),) + candidates:
        if path and os.access(path, os.X_OK):
            return path
    raise RuntimeError(
        f"{name} is not installed: scripts/install-deps.sh installs it (dovecot-imapd, isync)")


def die_with_parent():
    """In a started child: SIGTERM when the test driver dies, however it dies."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def mail_user():
    """The uid and gid that own the server's mail: the caller's own, or nobody's for root, since
    Dovecot never gives mail access to root."""
    if os.getuid() != 0:
        return os.getuid(), os.getgid()
    nobody = pwd.getpwnam("nobody")
    return nobody.pw_uid, nobody.pw_gid


def chown_tree(path, uid, gid):
    if os.getuid() != 0:
        return
    os.chown(path, uid, gid)
    for dirpath, dirs, files in os.walk(path):
        for name in dirs + files:
            os.chown(os.path.join(dirpath, name), uid, gid, follow_symlinks=False)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(done, timeout, what):
    end = time.monotonic() + timeout
    while not done():
        if time.monotonic() > end:
            raise TimeoutError(f"waited {timeout} s for {what}")
        time.sleep(0.02)


class PrivateDovecot:
    def __init__(self, root):
        self.root = root
        self.mail = os.path.join(root, "mail")
        self.log_path = os.path.join(root, "dovecot.log")
        self.conf = os.path.join(root, "dovecot.conf")
        self.proc = None
        self.port = None
        self.uid, self.gid = mail_user()

    def _write_conf(self):
        # Dovecot runs its login processes as an unprivileged user, never as root: as root it
        # keeps its own users (the package's dovenull and dovecot), which must reach the folder.
        if os.getuid() == 0:
            users = ""
            os.chmod(self.root, 0o755)
        else:
            user = pwd.getpwuid(os.getuid()).pw_name
            group = grp.getgrgid(os.getgid()).gr_name
            users = (f"default_login_user = {user}\ndefault_internal_user = {user}\n"
                     f"default_internal_group = {group}\n")
        home = os.path.join(self.root, "home")
        for d in (home, self.mail, os.path.join(self.root, "state")):
            os.makedirs(d, exist_ok=True)
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(self.mail, sub), exist_ok=True)
        chown_tree(self.mail, self.uid, self.gid)
        chown_tree(home, self.uid, self.gid)
        with open(self.conf, "w") as f:
            f.write(f"""# A private Dovecot for one test.
base_dir = {self.root}/run
state_dir = {self.root}/state
log_path = {self.log_path}
info_log_path = {self.root}/dovecot-info.log
protocols = imap
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
{users}first_valid_uid = {self.uid}
first_valid_gid = {self.gid}
mail_location = maildir:{self.mail}
mail_fsync = always
postmaster_address = postmaster@example.org
lda_mailbox_autocreate = yes
passdb {{
  driver = static
  args = password={PASSWORD}
}}
userdb {{
  driver = static
  args = uid={self.uid} gid={self.gid} home={home} allow_all_users=yes
}}
service imap-login {{
  chroot =
  inet_listener imap {{
    address = 127.0.0.1
    port = {self.port}
  }}
  inet_listener imaps {{
    port = 0
  }}
}}
service anvil {{
  chroot =
}}
service pop3-login {{
  chroot =
}}
service submission-login {{
  chroot =
}}
service imap-urlauth-login {{
  chroot =
}}
""")

    def start(self):
        dovecot = program("dovecot", "/usr/sbin/dovecot")
        for attempt in range(5):
            self.port = free_port()
            self._write_conf()
            with open(os.path.join(self.root, "dovecot.stderr"), "w") as stderr:
                self.proc = subprocess.Popen([dovecot, "-F", "-c", self.conf],
                                             stdout=subprocess.DEVNULL, stderr=stderr,
                                             preexec_fn=die_with_parent)
            end = time.monotonic() + 15
            while time.monotonic() < end and self.proc.poll() is None:
                try:
                    with socket.create_connection(("127.0.0.1", self.port), timeout=1) as s:
                        if s.recv(100).startswith(b"* OK"):
                            return
                except OSError:
                    time.sleep(0.05)
            self.stop()
        raise RuntimeError("Dovecot did not start:\n" + self.log() + self.stderr())

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def log(self):
        text = ""
        for name in ("dovecot.log", "dovecot-info.log"):
            try:
                with open(os.path.join(self.root, name), errors="replace") as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        return text

    def errors(self):
        """What Dovecot logged beyond information: warnings, errors ("Cached message size
        mismatch", "Expunged message reappeared", a broken uidlist), fatal errors; until it is
        stopped, which it logs as a warning too."""
        try:
            with open(self.log_path, errors="replace") as f:
                return f.readlines()
        except FileNotFoundError:
            return []

    def stderr(self):
        try:
            with open(os.path.join(self.root, "dovecot.stderr"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def client(self):
        imap = imaplib.IMAP4("127.0.0.1", self.port, timeout=30)
        imap.login(USER, PASSWORD)
        return imap

    def deliver(self, message_bytes):
        """Delivers a mail as the mail server's LDA does (dovecot-lda)."""
        lda = program("dovecot-lda", "/usr/lib/dovecot/dovecot-lda")
        run = subprocess.run([lda, "-c", self.conf, "-d", USER, "-f", "sender@example.org"],
                             input=message_bytes, capture_output=True, timeout=30)
        if run.returncode != 0:
            raise RuntimeError(f"dovecot-lda failed ({run.returncode}): {run.stderr.decode()}")


class Mbsync:
    """mbsync with the INBOX of the private Dovecot and a local Maildir++ folder. It keeps
    the arrival time (CopyArrivalDate, off by default: without it mbsync itself gives every
    message it copies the time of the copy), which quillbox keeps in the file's mtime."""

    def __init__(self, root, dovecot):
        self.root = root
        self.local = os.path.join(root, "local")
        self.conf = os.path.join(root, "mbsyncrc")
        os.makedirs(self.local, exist_ok=True)
        with open(self.conf, "w") as f:
            f.write(f"""IMAPAccount server
Host 127.0.0.1
Port {dovecot.port}
User {USER}
Pass {PASSWORD}
SSLType None
AuthMechs LOGIN

IMAPStore server
Account server

MaildirStore local
Inbox {self.local}
SubFolders Maildir++

Channel inbox
Far :server:
Near :local:
Patterns INBOX
Create Both
Expunge Both
CopyArrivalDate yes
SyncState *
""")

    def sync(self):
        """Runs one full sync; returns (exit status, what it wrote on stderr and stdout)."""
        run = subprocess.run([program("mbsync"), "-c", self.conf, "-a"], capture_output=True,
                             timeout=120, env=dict(os.environ, HOME=self.root))
        return run.returncode, (run.stderr + run.stdout).decode(errors="replace")


class Quillbox:
    """The built quillbox program in a HOME of its own, run as `user` (uid, gid) when given: a
    root caller runs it as the owner of the server's mail, from a copy of the program and its
    share folder when the build tree is out of this user's reach."""

    def __init__(self, binary, home, store, user=None):
        self.home = home
        self.store = store
        self.documents = os.path.join(home, "Documents")
        self.user = user if user and os.getuid() == 0 and user[0] != 0 else None
        os.makedirs(home, exist_ok=True)
        self.binary = binary
        machine_reg = os.path.join(os.path.dirname(binary), "..", "share", "quillbox", "machine.reg")
        if self.user and not (self.reaches("-x", binary) and self.reaches("-r", machine_reg)):
            copy = os.path.join(home, ".program")
            os.makedirs(os.path.join(copy, "bin"))
            shutil.copy2(binary, os.path.join(copy, "bin", "quillbox"))
            shutil.copytree(os.path.join(os.path.dirname(binary), "..", "share"),
                            os.path.join(copy, "share"))
            self.binary = os.path.join(copy, "bin", "quillbox")
        if self.user:
            chown_tree(home, *self.user)
        self.env = {
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_DOCUMENTS_DIR": self.documents,
            "PATH": "/usr/bin:/bin",
            "LANG": "C.UTF-8",
        }
        self.running = []

    def reaches(self, test, path):
        """Whether the user may read (-r) or run (-x) the file where it is."""
        return subprocess.run(["test", test, path], preexec_fn=self._as_user).returncode == 0

    def _as_user(self):
        if self.user:
            os.setgroups([])
            os.setgid(self.user[1])
            os.setuid(self.user[0])
        die_with_parent()

    def args(self, *args):
        return [self.binary, "--store", self.store] + list(args)

    def run(self, *args, timeout=120):
        run = subprocess.run(self.args(*args), env=self.env, capture_output=True,
                             timeout=timeout, stdin=subprocess.DEVNULL, preexec_fn=self._as_user)
        return run.returncode, run.stdout.decode(errors="replace"), run.stderr.decode(
            errors="replace")

    def start(self, *args):
        with open(os.path.join(self.home, "quillbox.out"), "w") as out, \
                open(os.path.join(self.home, "quillbox.err"), "w") as err:
            proc = subprocess.Popen(self.args(*args), env=self.env, stdout=out, stderr=err,
                                    stdin=subprocess.DEVNULL, preexec_fn=self._as_user)
        self.running.append(proc)
        return proc

    def err(self):
        with open(os.path.join(self.home, "quillbox.err"), errors="replace") as f:
            return f.read()

    def out(self):
        with open(os.path.join(self.home, "quillbox.out"), errors="replace") as f:
            return f.read()

    def stop_all(self):
        for proc in self.running:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def filed(self):
        """The files filed below the documents folder: name -> paths."""
        found = {}
        for dirpath, _, files in os.walk(self.documents):
            for name in files:
                found.setdefault(name, []).append(os.path.join(dirpath, name))
        return found


def mail_with_attachment(n, size=2000):
    """A mail with a PDF attachment of `size` bytes that the default rules file."""
    import base64
    body = (f"%PDF-1.4\n% document {n}\n".encode() +
            bytes((i * 7 + n) % 251 for i in range(size)))
    b64 = base64.encodebytes(body).decode().replace("\n", "\r\n")
    return (f"From: Anna Berger <anna@example.org>\r\n"
            f"To: Erika <erika@example.com>\r\n"
            f"Subject: Document {n}\r\n"
            f"Date: Mon, 09 Mar 2009 12:{n % 60:02d}:00 +0000\r\n"
            f"Message-ID: <interop-{n}@example.org>\r\n"
            f"MIME-Version: 1.0\r\n"
            f"Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
            f"--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello,\r\nthe file {n}.\r\n"
            f"--b1\r\nContent-Type: application/pdf; name=\"doc{n}.pdf\"\r\n"
            f"Content-Disposition: attachment; filename=\"doc{n}.pdf\"\r\n"
            f"Content-Transfer-Encoding: base64\r\n\r\n{b64}"
            f"--b1--\r\n").encode()


def message_id(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.compat32)
    return (msg.get("Message-ID") or "").strip()


def attachments_of(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.compat32)
    return [part.get_filename() for part in msg.walk()
            if part.get_filename() and not part.is_multipart()]


def new_temp(prefix):
    return tempfile.mkdtemp(prefix=prefix)
