"""What the sync tests share: two Syncthing instances on loopback (each with
its own home made by syncthing generate, listening on 127.0.0.1 only,
without discovery, relays or NAT traversal, sharing one folder "filbrac"),
and the program driven on a synced folder (sync_peer)."""
import json
import os
import shutil
import socket
import subprocess
import sys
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


def run(main):
    """Exits with main's status, or 1 after saying which check failed."""
    try:
        sys.exit(main())
    except AssertionError as e:
        print("FAIL:", e)
        sys.exit(1)
