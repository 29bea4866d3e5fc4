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

    def __init__(self, exe, folder, name, trash_home):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=trash_home)
        self.name = name
        self.asked = []
        self.proc = subprocess.Popen([exe, os.path.dirname(folder)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=env, bufsize=1)

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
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

    def lines(self):
        shown, unwritten = self.command("lines")
        return shown[len("lines: "):].split("|") if shown != "lines: " else [], unwritten == "unwritten: 1"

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


def main():
    exe, starter = sys.argv[1], sys.argv[2]
    if not shutil.which("syncthing"):
        print("SKIP: syncthing is not installed")
        return SKIP
    root = tempfile.mkdtemp(prefix="filbrac-sync-")
    a = b = None
    peers = []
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
        for p in peers:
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
