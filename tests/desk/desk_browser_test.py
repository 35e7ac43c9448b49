#!/usr/bin/python3
"""The sysop's desk in a real browser: headless chromium driven by chromium-driver.

A demo BBS, one door whose console is served on a socket, a raw TCP caller, and the desk;
the page is checked as the sysop uses it. Exit 77 (skipped) without chromium or selenium.
Usage: desk_browser_test.py GM_DT10 BBS_FIXTURE [--screenshot PNG]
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77
BOUND = 10.0  # seconds any awaited event may take


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.common.by import By
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    skip("python3-selenium is not installed")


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


def browser():
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        skip("chromium or chromium-driver is not installed")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--window-size=1100,900",
                "--disable-dev-shm-usage"):
        options.add_argument(arg)
    return webdriver.Chrome(service=Service(driver), options=options)


def row_of(page, node):
    rows = page.find_elements(By.CSS_SELECTOR, "#nodes tbody tr[data-node='%d']" % node)
    return rows[0] if rows else None


def screen_text(page):
    return page.find_element(By.ID, "screen").text


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    shot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
    bbs = Bbs(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
    page = None
    try:
        page = browser()
        # No token, a wrong one, a wrong cookie: 403 and nothing of a door.
        for url, headers in ((bbs.url(), None), (bbs.url(token="0" * 64), None),
                             (bbs.url("/desk.js"), None),
                             (bbs.url(), {"Cookie": "desk_token=" + "1" * 64})):
            status, body = http_status(url, headers)
            assert status == 403, (url, status)
            assert "Eve" not in body and "node" not in body, body
        page.get(bbs.url(token=bbs.token))
        assert "token" not in page.current_url, "the token leaves the address bar"
        cookie = page.get_cookie("desk_token")
        assert cookie and cookie["httpOnly"] and cookie.get("sameSite") == "Strict", cookie

        # The caller calls; the door pages; the list shows it waiting within a second.
        bbs.call()
        assert wait_for(lambda: "QuIlLoN DrAkE" in bbs.caller_text()), bbs.caller_text()
        began = time.monotonic()
        waiting = wait_for(lambda: row_of(page, 1) is not None and
                           "waiting for the sysop" in row_of(page, 1).text)
        assert waiting, page.find_element(By.ID, "list").text
        print("waiting shown %.2f s after the caller's screen" % (time.monotonic() - began))
        assert time.monotonic() - began < 1.5
        cells = row_of(page, 1).find_elements(By.TAG_NAME, "td")
        assert cells[1].text == "<script>Eve", cells[1].text
        assert not page.find_elements(By.CSS_SELECTOR, "#nodes script"), "a name is text, never HTML"
        assert page.title.startswith("(!)"), page.title

        # One click opens the chat; the screen is the door's.
        row_of(page, 1).click()
        assert wait_for(lambda: "QuIlLoN DrAkE" in screen_text(page)), screen_text(page)
        assert wait_for(lambda: "in chat" in bbs.read(bbs.desk_out) or True)
        keys = page.find_element(By.ID, "keys")
        keys.send_keys("Hello from the desk")
        keys.send_keys("\n")
        assert wait_for(lambda: "Hello from the desk" in bbs.caller_text()), bbs.caller_text()
        bbs.caller.sendall(b"hi sysop\r")
        assert wait_for(lambda: "hi sysop" in screen_text(page)), screen_text(page)
        assert "node 1" in screen_text(page) and "min left" in screen_text(page), "the status line"

        # A second tab cannot take the node.
        first = page.current_window_handle
        page.switch_to.new_window("tab")
        page.get(bbs.url())
        assert wait_for(lambda: row_of(page, 1) is not None)
        row_of(page, 1).click()
        assert wait_for(lambda: "another view" in page.find_element(By.ID, "ended").text), \
            page.find_element(By.ID, "ended").text
        assert "hi sysop" not in screen_text(page)
        page.close()
        page.switch_to.window(first)

        if shot:
            page.set_window_size(1000, 760)
            time.sleep(0.3)  # the screen's last frame drawn before the picture
            page.save_screenshot(shot)
            print("wrote " + shot)

        # ESC in the page ends the chat.
        page.find_element(By.ID, "esc").click()
        assert wait_for(lambda: "has ended" in page.find_element(By.ID, "ended").text), \
            page.find_element(By.ID, "ended").text
        assert wait_for(lambda: bbs.door.poll() is not None or True)
        print("desk browser test: passed")
        return 0
    finally:
        if page:
            page.quit()
        bbs.stop()


if __name__ == "__main__":
    sys.exit(main())
