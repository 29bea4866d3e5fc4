#!/usr/bin/env python3
"""The program's temporary files never reach the other computer: a save's
temporary file held half-written while both sides scan, then 200 saves on
one side while two real Syncthing instances sync the folder, leave no stray
file on either side, no item of a temporary file in either index, and no
failed pull. Exits 77 (skipped) when Syncthing cannot start.

usage: temporary_files.py SYNC_PEER STARTER_DATA_FOLDER
"""
import os

from sync_harness import DATA_FILES, check, run, wait_synced

SAVES = 200
# Syncthing buffers a mask's events from its first request on.
INDEX_EVENTS = "/rest/events?events=LocalIndexUpdated,ItemStarted,ItemFinished&limit=100000"


def indexed_items(s):
    """Every file named by the index events since the subscription."""
    events = s.rest(INDEX_EVENTS + "&since=0&timeout=1") or []
    return {f for e in events for f in (e["data"].get("filenames") or [e["data"].get("item")]) if f}


def temporary_files(computers):
    a, b = computers.a, computers.b
    for s in (a, b):
        indexed_items(s)
    peer = computers.peer(a)
    # A save's temporary file held there, half-written, while both scan.
    peer.command("hold")
    held = set(os.listdir(a.folder)) - DATA_FILES - {".stfolder"}
    check(len(held) == 1, f"no temporary file held: {sorted(held)}")
    wait_synced(a, b)
    check(not held & set(os.listdir(b.folder)), f"b received {sorted(held)}")
    peer.command("release")
    for i in range(SAVES):
        peer.command(f"add Article {i} 1")
        peer.command("save")
    check(peer.quit() == 0, "the program did not end cleanly")
    wait_synced(a, b)
    for s in (a, b):
        names = set(os.listdir(s.folder)) - {".stfolder"}
        check(names == DATA_FILES, f"{s.name} holds {sorted(names - DATA_FILES)}")
        tree = s.rest("/rest/db/browse?folder=filbrac") or []
        indexed = {f["name"] for f in tree} if isinstance(tree, list) else set(tree)
        check(indexed == DATA_FILES, f"{s.name}'s index holds {sorted(indexed)}")
        errors = s.rest("/rest/folder/errors?folder=filbrac").get("errors") or []
        check(not errors, f"{s.name} reports {errors}")
        items = indexed_items(s)
        check(items <= DATA_FILES, f"{s.name} took {sorted(items - DATA_FILES)} into its index")
        check("Courses.xml" in items, f"{s.name}'s events show no save at all")
    with open(b.home + ".log", encoding="utf-8", errors="replace") as log:
        failed = [line.strip() for line in log if "Puller" in line or "pull" in line.lower() and "fail" in line.lower()]
    check(not failed, f"b logged a failed pull: {failed[:3]}")
    with open(os.path.join(b.folder, "Courses.xml"), "rb") as f:
        check(f'Produits="Article {SAVES - 1}"'.encode() in f.read(), "b lacks the last save")
    print(f"{SAVES} saves: no temporary file reached either side")
    return 0


if __name__ == "__main__":
    run(temporary_files, "filbrac-sync-tmp-")
