#!/usr/bin/env python3
"""Two computers on one shopping list, through two real Syncthing instances on
loopback: each instance has its own home (syncthing generate), listens on
127.0.0.1 only, without discovery, relays or NAT traversal; a program runs
offscreen on each synced folder (sync_peer). Exits 77 (skipped) when
Syncthing cannot start.

usage: two_computers.py SYNC_PEER STARTER_DATA_FOLDER
"""
import os
import shutil
import sys
import tempfile
import time

from sync_harness import SKIP, Peer, check, clean_up, run, start_pair, wait_synced


def main():
    exe, starter = sys.argv[1], sys.argv[2]
    if not shutil.which("syncthing"):
        print("SKIP: syncthing is not installed")
        return SKIP
    root = tempfile.mkdtemp(prefix="filbrac-sync-")
    a = b = None
    peers = []
    try:
        a, b = start_pair(root)
        if not a:
            return SKIP
        for name in ("Categories.xml", "Produits.xml", "Courses.xml"):
            shutil.copy(os.path.join(starter, name), a.folder)
        wait_synced(a, b, 120)
        check(os.path.exists(os.path.join(b.folder, "Courses.xml")), "the starter files did not reach b")

        def peer(s):
            p = Peer(exe, s.folder, s.name, os.path.join(root, s.name + "-xdg"))
            peers.append(p)
            return p

        start = peer(a).lines()[0]
        pa, pb = peers[0], peer(b)

        # The story: B adds a line and keeps it unwritten; A adds a line and
        # quits with "Oui"; B then quits with "Oui". Both lines on both sides.
        pb.command("add Beurre")
        pa.command("add Lait")
        check(pa.quit() == 0, "A did not end cleanly")
        peers.remove(pa)
        wait_synced(a, b)
        shown, unwritten = pb.wait_lines(start + ["Lait", "Beurre"])
        check(sorted(shown) == sorted(start + ["Lait", "Beurre"]) and unwritten,
              f"B did not merge A's line while keeping its own unwritten: {shown}")
        check(pb.quit() == 0, "B did not end cleanly")
        peers.remove(pb)
        wait_synced(a, b)
        for s in (a, b):
            p = peer(s)
            shown = p.lines()[0]
            check(sorted(shown) == sorted(start + ["Lait", "Beurre"]), f"{s.name} lost a line: {shown}")
        pa, pb = peers
        story = pa.lines()[0]

        # A line added and saved on each side while both run: each side
        # reloads or merges, and the file keeps both.
        pa.command("add Sucre")
        pa.command("save")
        wait_synced(a, b)
        # B had nothing unwritten: it reloads at once.
        shown, unwritten = pb.wait_lines(story + ["Sucre"])
        check(sorted(shown) == sorted(story + ["Sucre"]) and not unwritten, f"B did not reload: {shown}")
        pb.command("add Sel")
        pb.command("save")
        wait_synced(a, b)
        shown, unwritten = pa.wait_lines(story + ["Sucre", "Sel"])
        check(sorted(shown) == sorted(story + ["Sucre", "Sel"]) and not unwritten, f"A did not reload: {shown}")

        # A conflict: both sides write while the sync is paused; Syncthing
        # keeps the later file and leaves the other as a conflict copy, which
        # each program offers and takes in.
        wait_synced(a, b)
        both = pa.lines()[0]
        for s in (a, b):
            s.rest("/rest/system/pause", "POST")
        time.sleep(1)
        pa.command("add Farine")
        pa.command("save")
        time.sleep(1.1)   # the two files differ in time: the later one wins
        pb.command("add Miel")
        pb.command("save")
        for s in (a, b):
            s.rest("/rest/db/scan?folder=filbrac", "POST")
            s.rest("/rest/system/resume", "POST")
        time.sleep(2)
        wait_synced(a, b)
        wanted = both + ["Farine", "Miel"]
        # The copy is offered where it is found first; taken there, it goes to
        # the trash, and that may reach the other side before it is offered
        # there too. Either way the side that took it holds every line.
        end = time.time() + 60
        while not any("sync-conflict" in q for q in pa.asked + pb.asked) and time.time() < end:
            pa.lines()
            pb.lines()
            time.sleep(0.3)
        check(any("sync-conflict" in q for q in pa.asked + pb.asked), "no conflict copy was offered")
        takers = [p for p in (pa, pb) if any("sync-conflict" in q for q in p.asked)]
        for p in takers:
            shown, _ = p.wait_lines(wanted)
            check(set(shown) == set(wanted), f"{p.name} lacks a line after the conflict: {shown}")
        # The lines a copy brought stay unwritten until a save; each side
        # with something unwritten saves, and the other takes that file.
        for p in (pa, pb):
            if p.lines()[1]:
                p.command("save")
                wait_synced(a, b)
        for p in (pa, pb):
            shown, _ = p.wait_lines(wanted)
            check(set(shown) == set(wanted), f"{p.name} lacks a line after the conflict and a save: {shown}")
        for p in list(peers):
            check(p.quit() == 0, f"{p.name} did not end cleanly")
            peers.remove(p)
        wait_synced(a, b)
        for s in (a, b):
            with open(os.path.join(s.folder, "Courses.xml"), "rb") as f:
                written = f.read()
            check(all(f'Produits="{p}"'.encode() in written for p in ("Lait", "Beurre", "Sucre", "Sel", "Farine", "Miel")),
                  f"{s.name}'s file lacks a line")
            copies = [n for n in os.listdir(s.folder) if "sync-conflict" in n]
            check(not copies, f"{s.name} still holds {copies}")
        print("two computers: every line kept on both sides")
        return 0
    finally:
        clean_up(root, (a, b), peers)


if __name__ == "__main__":
    run(main)
