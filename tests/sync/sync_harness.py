"""What the sync tests share: two Syncthing instances on loopback (each with
its own home made by syncthing generate, listening on 127.0.0.1 only,
without discovery, relays or NAT traversal, sharing one folder "filbrac"),
and the program driven on a synced folder (sync_peer).

A test calls run(story, prefix) from its command line SYNC_PEER
STARTER_DATA_FOLDER; story gets a Computers once the starter files are on
both sides."""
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
DATA_FILES = {"Categories.xml", "Produits.xml", "Courses.xml"}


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


def start_pair(root):
    """Two instances "a" and "b" under root, started and answering; (None,
    None) after saying why when Syncthing cannot start."""
    pair = []
    try:
        pair = [Syncthing(root, "a"), Syncthing(root, "b")]
        pair[0].configure(pair[1])
        pair[1].configure(pair[0])
        for s in pair:
            s.start()
        if not all(s.wait_up() for s in pair):
            raise RuntimeError("no answer on the REST API")
        return pair[0], pair[1]
    except (RuntimeError, OSError, subprocess.SubprocessError) as e:
        for s in pair:
            s.stop()
        print(f"SKIP: syncthing cannot start: {e}")
        return None, None


def check(condition, message):
    if not condition:
        raise AssertionError(message)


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

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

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

    def lines(self):
        shown, unwritten = self.command("lines")
        return shown[len("lines: "):].split("|") if shown != "lines: " else [], unwritten == "unwritten: 1"

    def products(self):
        shown, = self.command("products")
        return shown[len("products: "):].split("|") if shown != "products: " else []

    def quit(self):
        self.send("quit")
        self.proc.stdin.close()
        for out in self.proc.stdout:
            if out.startswith("asked: "):
                self.asked.append(out[7:].rstrip("\n"))
        return self.proc.wait(30)


class Computers:
    """Two instances "a" and "b" holding the starter files, and every program
    started on them, each with its own trash and state folders under root."""

    def __init__(self, exe, root, a, b):
        self.exe, self.root, self.a, self.b = exe, root, a, b
        self.peers = []

    def peer(self, s, answer="yes"):
        """The program on s's folder; answer says how its start-up questions are answered."""
        p = Peer(self.exe, s.folder, s.name, os.path.join(self.root, s.name + "-xdg"), self.state_home(s), answer)
        self.peers.append(p)
        return p

    def state_home(self, s):
        return os.path.join(self.root, s.name + "-state")

    def synced(self, seconds=60):
        wait_synced(self.a, self.b, seconds)

    def offline(self):
        for s in (self.a, self.b):
            s.rest("/rest/system/pause", "POST")
        time.sleep(1)

    def online(self):
        """Back online, each side having scanned what it wrote meanwhile, and synced."""
        for s in (self.a, self.b):
            s.rest("/rest/db/scan?folder=filbrac", "POST")
            s.rest("/rest/system/resume", "POST")
        time.sleep(1)
        self.synced()


def clean_up(root, pair, peers):
    """Ends the programs and both instances; the root stays when FILBRAC_KEEP_SYNC_ROOT is set."""
    for p in peers:
        p.proc.kill()
    for s in pair:
        if s:
            s.stop()
    if os.environ.get("FILBRAC_KEEP_SYNC_ROOT"):
        print("kept", root)
    else:
        shutil.rmtree(root, ignore_errors=True)


def run(story, prefix):
    """Exits with story's status: 77 (skipped) when Syncthing cannot start, 1
    after saying which check failed."""
    sys.exit(outcome(story, prefix, sys.argv[1], sys.argv[2]))


def outcome(story, prefix, exe, starter):
    if not shutil.which("syncthing"):
        print("SKIP: syncthing is not installed")
        return SKIP
    root = tempfile.mkdtemp(prefix=prefix)
    a = b = computers = None
    try:
        a, b = start_pair(root)
        if not a:
            return SKIP
        for name in DATA_FILES:
            shutil.copy(os.path.join(starter, name), a.folder)
        wait_synced(a, b, 120)
        check(os.path.exists(os.path.join(b.folder, "Courses.xml")), "the starter files did not reach b")
        computers = Computers(exe, root, a, b)
        return story(computers)
    except AssertionError as e:
        print("FAIL:", e)
        return 1
    finally:
        clean_up(root, (a, b), computers.peers if computers else [])
