#!/usr/bin/env python3
"""Two computers on one shopping list, through two real Syncthing instances on
loopback (sync_harness): a program runs offscreen on each synced folder
(sync_peer), and each story's steps must leave every line once on both.
Exits 77 (skipped) when Syncthing cannot start.

usage: two_computers.py SYNC_PEER STARTER_DATA_FOLDER
"""
import os
import time

from sync_harness import check, run


# The stories: the list both start from, then the steps, each a side ("a",
# "b", "both" for two commands sent within milliseconds) and a command of
# sync_peer, or one of: ("sync",), ("offline",), ("online",), ("kill", side),
# ("start", side[, how its start-up questions are answered: "yes" or "no"]). After the steps both sides settle: every line once on
# both, no conflict copy left, nothing unwritten. "lines" is the list both
# must show, sorted; "products" the catalogue lines that must be there once.
STORIES = [
    dict(name="each adds a line, saved within milliseconds",
         base=["Pain 1"],
         steps=[("a", "add Pommes 3"), ("b", "add Carottes 2"), ("both", "save")],
         lines=["Carottes 2", "Pain 1", "Pommes 3"]),
    dict(name="the same line changed on both, saved within milliseconds",
         base=["Pommes 2", "Carottes 1"],
         steps=[("a", "qty Pommes 5"), ("b", "qty Pommes 7"), ("both", "save")],
         lines=["Carottes 1", "Pommes 5", "Pommes 7"]),
    dict(name="A deletes a line, then B changes another (A first)",
         base=["Pommes 2", "Carottes 1", "Lait 1"],
         steps=[("b", "qty Pommes 4"), ("a", "delete Carottes"), ("a", "save"), ("sync",), ("b", "save")],
         lines=["Lait 1", "Pommes 4"]),
    dict(name="B changes a line and saves, then A saves a line it added before (B first)",
         base=["Pommes 2", "Carottes 1"],
         steps=[("a", "add Sel 1"), ("b", "qty Pommes 3"), ("b", "save"), ("sync",), ("a", "save")],
         lines=["Carottes 1", "Pommes 3", "Sel 1"]),
    dict(name="B adds a line and saves, A clears the list before it arrives",
         base=["Pommes 2", "Carottes 1"],
         steps=[("b", "add Oignons 1"), ("b", "save"), ("a", "clear")],
         lines=["Oignons 1"]),
    dict(name="B offline: A adds Poires and changes its price, B changes Pommes and adds Kiwis to the catalogue",
         base=["Pommes 2", "Carottes 1"],
         steps=[("a", "price Poires 1.5"), ("sync",), ("offline",),
                ("a", "add Poires 4"), ("a", "save"), ("a", "price Poires 2.5"),
                ("b", "qty Pommes 6"), ("b", "save"), ("b", "price Kiwis 1.2"),
                ("online",)],
         lines=["Carottes 1", "Poires 4", "Pommes 6"],
         products=["Kiwis 1.2", "Poires 2.5"]),
    dict(name="A killed with Carottes 1 -> 3 unwritten; B saves Poires 9 and Pommes 5; A recovers, answers Oui",
         base=["Pommes 2", "Carottes 1"],
         steps=[("a", "qty Carottes 3"), ("kill", "a"), ("b", "add Poires 9"), ("b", "qty Pommes 5"), ("b", "save"),
                ("sync",), ("start", "a"), ("a", "quit")],
         lines=["Carottes 3", "Poires 9", "Pommes 5"]),
    dict(name="A killed with Carottes 1 -> 3 unwritten; B saves Poires 9; A recovers, answers Non",
         base=["Pommes 2", "Carottes 1"],
         steps=[("a", "qty Carottes 3"), ("kill", "a"), ("b", "add Poires 9"), ("b", "save"),
                ("sync",), ("start", "a", "no"), ("a", "quit")],
         lines=["Carottes 1", "Poires 9", "Pommes 2"]),
]


def two_computers(computers):
    a, b = computers.a, computers.b
    sides = {"a": a, "b": b}
    peers = {}

    def start(side, answer="yes"):
        peers[side] = computers.peer(sides[side], answer)
        return peers[side]

    def copies():
        return [n for s in (a, b) for n in os.listdir(s.folder) if "conflict" in n]

    seen = set()

    def settle(wanted, seconds=60):
        end = time.time() + seconds
        while True:
            shown = {side: p.lines() for side, p in peers.items()}
            left = copies()
            seen.update(left)
            done = (all(sorted(lines) == sorted(wanted) and not unwritten for lines, unwritten in shown.values())
                    and not left)
            if done or time.time() > end:
                return shown
            time.sleep(0.3)

    start("a")
    start("b")
    for story in STORIES:
        began = time.time()
        # The base list, written by A and taken by B.
        peers["a"].command("clear")
        for line in story["base"]:
            peers["a"].command("add " + line)
        peers["a"].command("save")
        computers.synced()
        settle(story["base"])
        seen.clear()
        for p in peers.values():
            p.asked.clear()
        asked = {"a": [], "b": []}
        for step in story["steps"]:
            if step[0] == "sync":
                time.sleep(1)
                computers.synced()
            elif step[0] == "offline":
                computers.offline()
            elif step[0] == "online":
                computers.online()
            elif step[0] == "kill":
                # Once its recovery copy is on disk, as after any second of work.
                state = os.path.join(computers.state_home(sides[step[1]]), "filbrac")
                end = time.time() + 10
                while not (os.path.isdir(state) and any(n.endswith("-Courses.xml") for n in os.listdir(state))):
                    check(time.time() < end, "no recovery copy was written")
                    time.sleep(0.1)
                peers.pop(step[1]).proc.kill()
            elif step[0] == "start":
                start(*step[1:])
                peers[step[1]].command("answer yes")
            elif step[0] == "both":
                for p in peers.values():
                    p.send(step[1])
                for p in peers.values():
                    p.receive(step[1])
            elif step[1] == "quit":
                ended = peers.pop(step[0])
                check(ended.quit() == 0, f"{step[0]} did not end cleanly")
                asked[step[0]] += ended.asked
                computers.synced()
                start(step[0])
            else:
                peers[step[0]].command(step[1])
        shown = settle(story["lines"])
        for side, p in peers.items():
            asked[side] += p.asked
        print(f"story: {story['name']} ({time.time() - began:.1f} s; conflict copies seen: {len(seen)})")
        for side in ("a", "b"):
            print(f"  {side}: {sorted(shown[side][0])}")
        for side, questions in asked.items():
            for q in questions:
                print(f"  {side} was asked: {q}")
        for side in ("a", "b"):
            check(sorted(shown[side][0]) == sorted(story["lines"]) and not shown[side][1],
                  f"{story['name']}: {side} shows {shown[side]}, wanted {story['lines']}")
        check(not copies(), f"{story['name']}: conflict copies left: {copies()}")
        if "products" in story:
            for side, p in peers.items():
                catalogue = p.products()
                print(f"  {side} catalogue: {sorted(catalogue)}")
                for product in story["products"]:
                    check(catalogue.count(product) == 1
                          and sum(1 for c in catalogue if c.split(" ")[0] == product.split(" ")[0]) == 1,
                          f"{story['name']}: {side}'s catalogue {catalogue} lacks {product} or holds it twice")
        # Questions: only the recovery question and the quit question; a
        # conflict copy of a computer's own write is taken without one.
        for side, questions in asked.items():
            check(not any("conflit" in q for q in questions), f"{story['name']}: {side} was asked {questions}")
    for side in list(peers):
        check(peers.pop(side).quit() == 0, f"{side} did not end cleanly")
    computers.synced()
    for s in (a, b):
        check(not [n for n in os.listdir(s.folder) if "conflict" in n], f"{s.name} still holds a conflict copy")
    print("two computers: every line once on both sides")
    return 0


if __name__ == "__main__":
    run(two_computers, "filbrac-sync-")
