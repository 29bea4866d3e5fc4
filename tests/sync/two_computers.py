#!/usr/bin/env python3
"""Two computers on one shopping list, through two real Syncthing instances on
loopback: each instance has its own home (syncthing generate), listens on
127.0.0.1 only, without discovery, relays or NAT traversal; a program runs
offscreen on each synced folder (sync_peer). Exits 77 (skipped) when
Syncthing cannot start.

usage: two_computers.py SYNC_PEER STARTER_DATA_FOLDER
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Syncthing:
    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, name + "-home")
        self.folder = os.path.join(root, name, "Data")
        os.makedirs(self.folder)
        os.makedirs(os.path.join(self.folder, ".stfolder"))
        out = subprocess.run(["syncthing", "generate", "--home=" + self.home, "--no-default-folder"],
                             capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise RuntimeError(out.stderr)
        self.device = subprocess.run(["syncthing", "serve", "--home=" + self.home, "--device-id"],
                                     capture_output=True, text=True, timeout=60).stdout.strip()
        self.gui = free_port()
        self.listen = free_port()
        self.key = "filbrac-test-" + name
        self.proc = None

    def configure(self, other):
        config = f"""<configuration version="36">
    <folder id="filbrac" label="filbrac" path="{self.folder}" type="sendreceive" rescanIntervalS="3600"
            fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="{self.device}"></device>
        <device id="{other.device}"></device>
        <markerName>.stfolder</markerName>
        <maxConflicts>10</maxConflicts>
    </folder>
    <device id="{self.device}" name="{self.name}" compression="metadata" introducer="false">
        <address>dynamic</address>
    </device>
    <device id="{other.device}" name="{other.name}" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:{other.listen}</address>
    </device>
    <gui enabled="true" tls="false"><address>127.0.0.1:{self.gui}</address><apikey>{self.key}</apikey></gui>
    <options>
        <listenAddress>tcp://127.0.0.1:{self.listen}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <startBrowser>false</startBrowser>
        <urAccepted>-1</urAccepted>
        <crashReportingEnabled>false</crashReportingEnabled>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <reconnectionIntervalS>1</reconnectionIntervalS>
    </options>
</configuration>
"""
        with open(os.path.join(self.home, "config.xml"), "w") as f:
            f.write(config)

    def start(self):
        self.log = open(self.home + ".log", "w")
        env = dict(os.environ, STNOUPGRADE="1", STNODEFAULTFOLDER="1")
        self.proc = subprocess.Popen(["syncthing", "serve", "--home=" + self.home, "--no-browser", "--no-restart",
                                      "--skip-port-probing"], stdout=self.log, stderr=subprocess.STDOUT, env=env)

    def rest(self, path, method="GET"):
        request = urllib.request.Request(f"http://127.0.0.1:{self.gui}{path}", method=method,
                                         headers={"X-API-Key": self.key})
        with urllib.request.urlopen(request, timeout=5) as response:
            body = response.read()
            return json.loads(body) if body.strip() else None

    def wait_up(self, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            if self.proc.poll() is not None:
                return False
            try:
                self.rest("/rest/system/ping")
                return True
            except OSError:
                time.sleep(0.2)
        return False

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()


def wait_synced(a, b, seconds=60):
    """Each side scanned, and each reports the other complete."""
    end = time.time() + seconds
    for s in (a, b):
        s.rest("/rest/db/scan?folder=filbrac", "POST")
    while time.time() < end:
        try:
            status = {s.name: s.rest("/rest/db/status?folder=filbrac") for s in (a, b)}
            done = all(s.rest("/rest/system/connections")["connections"].get(o.device, {}).get("connected")
                       and s.rest(f"/rest/db/completion?folder=filbrac&device={o.device}").get("completion") == 100
                       and status[s.name].get("state") == "idle" and status[s.name].get("needFiles") == 0
                       and status[s.name].get("globalBytes") == status[s.name].get("localBytes")
                       for s, o in ((a, b), (b, a)))
            if done and status["a"].get("globalBytes") == status["b"].get("globalBytes"):
                return
        except OSError:
            pass
        time.sleep(0.3)
    raise AssertionError("the folders did not come in sync")


class Peer:
    """The program on one synced folder."""

    def __init__(self, exe, folder, name, trash_home, state_home, answer="yes"):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=trash_home, XDG_STATE_HOME=state_home,
                   SYNC_PEER_ANSWER=answer)
        self.name = name
        self.asked = []
        self.proc = subprocess.Popen([exe, os.path.dirname(folder)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=env, bufsize=1)

    def command(self, line):
        self.send(line)
        return self.receive(line)

    def receive(self, line):
        answers = []
        while True:
            out = self.proc.stdout.readline()
            if not out:
                raise AssertionError(f"{self.name} ended during {line!r}")
            out = out.rstrip("\n")
            if out.startswith("asked: "):
                self.asked.append(out[7:])
                continue
            if out == "ok":
                return answers
            if out.startswith("error: "):
                raise AssertionError(f"{self.name}: {line!r}: {out}")
            answers.append(out)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def lines(self):
        shown, unwritten = self.command("lines")
        return shown[len("lines: "):].split("|") if shown != "lines: " else [], unwritten == "unwritten: 1"

    def products(self):
        shown, = self.command("products")
        return shown[len("products: "):].split("|") if shown != "products: " else []

    def wait_lines(self, wanted, seconds=30):
        end = time.time() + seconds
        while True:
            shown, unwritten = self.lines()
            if sorted(shown) == sorted(wanted) or time.time() > end:
                return shown, unwritten
            time.sleep(0.3)

    def quit(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.flush()
        self.proc.stdin.close()
        for out in self.proc.stdout:
            if out.startswith("asked: "):
                self.asked.append(out[7:].rstrip("\n"))
        return self.proc.wait(30)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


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


def main():
    exe, starter = sys.argv[1], sys.argv[2]
    if not shutil.which("syncthing"):
        print("SKIP: syncthing is not installed")
        return SKIP
    root = tempfile.mkdtemp(prefix="filbrac-sync-")
    a = b = None
    peers = {}
    try:
        try:
            a, b = Syncthing(root, "a"), Syncthing(root, "b")
            a.configure(b)
            b.configure(a)
            a.start()
            b.start()
            if not (a.wait_up() and b.wait_up()):
                raise RuntimeError("no answer on the REST API")
        except (RuntimeError, OSError, subprocess.SubprocessError) as e:
            print(f"SKIP: syncthing cannot start: {e}")
            return SKIP
        for name in ("Categories.xml", "Produits.xml", "Courses.xml"):
            shutil.copy(os.path.join(starter, name), a.folder)
        wait_synced(a, b, 120)
        check(os.path.exists(os.path.join(b.folder, "Courses.xml")), "the starter files did not reach b")
        sides = {"a": a, "b": b}

        def start(side, answer="yes"):
            s = sides[side]
            peers[side] = Peer(exe, s.folder, side, os.path.join(root, side + "-xdg"),
                               os.path.join(root, side + "-state"), answer)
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
            wait_synced(a, b)
            settle(story["base"])
            seen.clear()
            for p in peers.values():
                p.asked.clear()
            asked = {"a": [], "b": []}
            for step in story["steps"]:
                if step[0] == "sync":
                    time.sleep(1)
                    wait_synced(a, b)
                elif step[0] == "offline":
                    for s in (a, b):
                        s.rest("/rest/system/pause", "POST")
                    time.sleep(1)
                elif step[0] == "online":
                    for s in (a, b):
                        s.rest("/rest/db/scan?folder=filbrac", "POST")
                        s.rest("/rest/system/resume", "POST")
                    time.sleep(1)
                    wait_synced(a, b)
                elif step[0] == "kill":
                    # Once its recovery copy is on disk, as after any second of work.
                    state = os.path.join(root, step[1] + "-state", "filbrac")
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
                    wait_synced(a, b)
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
        wait_synced(a, b)
        for s in (a, b):
            check(not [n for n in os.listdir(s.folder) if "conflict" in n], f"{s.name} still holds a conflict copy")
        print("two computers: every line once on both sides")
        return 0
    finally:
        for p in peers.values():
            p.proc.kill()
        for s in (a, b):
            if s:
                s.stop()
        if os.environ.get("FILBRAC_KEEP_SYNC_ROOT"):
            print("kept", root)
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as e:
        print("FAIL:", e)
        sys.exit(1)
