"""The pieces the desk's tests share: a demo BBS with one door whose console is served on a
socket, the desk serving it on 127.0.0.1, a raw TCP caller, and bounded waits."""
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

BOUND = 10.0  # seconds any awaited event may take


def wait_for(what, bound=BOUND):
    end = time.monotonic() + bound
    while time.monotonic() < end:
        value = what()
        if value:
            return value
        time.sleep(0.02)
    return what()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Bbs:
    def __init__(self, gm, fixture):
        self.work = tempfile.mkdtemp(prefix="gm_desk_")
        self.gm = gm
        self.procs = []
        bbs = os.path.join(self.work, "bbs")
        self.run = os.path.join(self.work, "run")
        os.makedirs(bbs)
        os.makedirs(self.run, mode=0o700)
        now = time.localtime()
        desc = ("sysop   Quinn Sysop\n"
                "main    idle=300 port=uart channels=4 multitasker=0\n"
                "channel 1 port=1 base=0x3F8 irq=4 flow=on\n"
                "node    1 speed=38400 user=2 logon=%d date=%s\n"
                "user    1 name=\"Quinn Sysop\"\n"
                "user    2 name=\"<script>Eve\" page=24 graphics=1 color=11 lastcall=%s\n"
                % (now.tm_hour * 60 + now.tm_min, time.strftime("%y%m%d"), time.strftime("%y%m%d")))
        subprocess.run([fixture, "write", bbs], input=desc.encode(), check=True)
        with open(os.path.join(bbs, "GM_DT10.cfg"), "w") as cfg:
            cfg.write("9,7,U,1,5,Y,1,9,U,5,A,U\r\n")
        self.door_err = os.path.join(self.work, "door.err")
        self.door = self.start([gm, "--console", "unix:" + self.run + "/node%n.sock",
                                "--com", "1=tcp-listen:127.0.0.1:0", "1"], bbs, self.door_err)
        line = wait_for(lambda: re.search(r"waits for a caller on port (\d+)", self.read(self.door_err)))
        assert line, "the door did not listen: " + self.read(self.door_err)
        self.line_port = int(line.group(1))
        self.web_port = free_port()
        self.desk_out = os.path.join(self.work, "desk.out")
        self.desk = self.start([gm, "desk", "--port", str(self.web_port), self.run], self.work,
                               self.desk_out)
        token_file = os.path.join(self.run, "desk.token")
        assert wait_for(lambda: os.path.exists(token_file) and "desk.token" in self.read(self.desk_out)), \
            self.read(self.desk_out)
        self.token = self.read(token_file).strip()
        assert self.token not in self.read(self.desk_out), "no token in a log"
        assert os.stat(token_file).st_mode & 0o777 == 0o600
        self.caller = None
        self.heard = b""

    def start(self, argv, cwd, out):
        with open(out, "wb") as f:
            proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=f,
                                    stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append(proc)
        return proc

    @staticmethod
    def read(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def call(self):
        self.caller = socket.create_connection(("127.0.0.1", self.line_port))
        self.caller.settimeout(0.05)

    def caller_text(self):
        """What the caller has been sent, escape sequences and color codes left out."""
        try:
            while True:
                data = self.caller.recv(65536)
                if not data:
                    break
                self.heard += data
        except socket.timeout:
            pass
        except OSError:
            pass
        return re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", self.heard).decode("cp437")

    def url(self, path="/", token=None):
        query = "" if token is None else "?token=" + token
        return "http://127.0.0.1:%d%s%s" % (self.web_port, path, query)

    def cookie(self, token):
        return "desk_token_%d=%s" % (self.web_port, token)

    def stop(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        if self.caller:
            self.caller.close()
        shutil.rmtree(self.work, ignore_errors=True)


def http_status(url, headers=None):
    request = urllib.request.Request(url, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.status, answer.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode("utf-8", "replace")
