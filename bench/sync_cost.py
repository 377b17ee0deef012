#!/usr/bin/env python3
"""What one processed mail waits for the disk: the steps of a mail written with an fsync each
(every filed file and its folder, the journal line, the new mail file, cur/) against the same
files written unsynced and made to last with one syncfs, as a group commit does. With --busy MB,
another writer keeps that many megabytes a second of dirty data on the same file system, which
syncfs writes out as well (fsync does not).

    bench/sync_cost.py DIR [--mails 200] [--files-per-mail 2] [--kb 20] [--busy MB]
"""
import argparse
import ctypes
import os
import shutil
import threading
import time

libc = ctypes.CDLL(None, use_errno=True)


def syncfs(fd):
    if libc.syncfs(fd) != 0:
        raise OSError(ctypes.get_errno(), "syncfs")


def write(path, data, sync):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    os.write(fd, data)
    if sync:
        os.fsync(fd)
    os.close(fd)


def fsync_dir(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(fd)
    os.close(fd)


def mail(root, n, args, grouped):
    """One mail's steps; returns the number of waits."""
    data = os.urandom(args.kb * 1024)
    waits = 0
    for f in range(args.files_per_mail):
        tmp = os.path.join(root, "filed", f".~{n}-{f}.new")
        write(tmp, data, not grouped)
        os.rename(tmp, os.path.join(root, "filed", f"{n}-{f}.bin"))
        if not grouped:
            fsync_dir(os.path.join(root, "filed"))
            waits += 2
    fd = os.open(os.path.join(root, "journal"), os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
    os.write(fd, f"id{n}\tInbox\tnew{n}\told{n}\n".encode())
    if not grouped:
        os.fsync(fd)
        waits += 1
    os.close(fd)
    write(os.path.join(root, "tmp", f"new{n}"), data, not grouped)
    if grouped:
        fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
        syncfs(fd)
        os.close(fd)
        waits += 1
    else:
        waits += 1
    os.rename(os.path.join(root, "tmp", f"new{n}"), os.path.join(root, "cur", f"new{n}"))
    if not grouped:
        fsync_dir(os.path.join(root, "cur"))
        waits += 1
    return waits


def busy_writer(root, mb, stop):
    chunk = os.urandom(1024 * 1024)
    path = os.path.join(root, "busy.bin")
    with open(path, "wb") as out:
        while not stop.is_set():
            t0 = time.monotonic()
            for _ in range(mb):
                out.write(chunk)
            out.flush()
            if out.tell() > 512 * 1024 * 1024:
                out.seek(0)
            time.sleep(max(0.0, 1.0 - (time.monotonic() - t0)))
    os.unlink(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--mails", type=int, default=200)
    parser.add_argument("--files-per-mail", type=int, default=2)
    parser.add_argument("--kb", type=int, default=20)
    parser.add_argument("--busy", type=int, default=0, help="MB/s another writer dirties")
    args = parser.parse_args()
    base = os.path.join(args.dir, "sync-cost")
    shutil.rmtree(base, ignore_errors=True)
    stop = threading.Event()
    busy = None
    os.makedirs(base)
    if args.busy:
        busy = threading.Thread(target=busy_writer, args=(base, args.busy, stop))
        busy.start()
        time.sleep(2)
    print(f"{'way':<10} {'mails':>6} {'waits/mail':>10} {'ms/mail':>8}")
    for grouped in (False, True, False, True):
        root = os.path.join(base, "grouped" if grouped else "fsync")
        shutil.rmtree(root, ignore_errors=True)
        for sub in ("filed", "tmp", "cur"):
            os.makedirs(os.path.join(root, sub))
        os.sync()
        waits = 0
        t0 = time.monotonic()
        for n in range(args.mails):
            waits += mail(root, n, args, grouped)
        secs = time.monotonic() - t0
        print(f"{'syncfs' if grouped else 'fsync':<10} {args.mails:>6} "
              f"{waits / args.mails:>10.1f} {secs * 1000 / args.mails:>8.2f}")
        shutil.rmtree(root)
    stop.set()
    if busy:
        busy.join()
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
