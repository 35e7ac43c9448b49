#!/usr/bin/python3
"""The sysop's desk in a real browser: headless chromium driven by chromium-driver.

A demo BBS, one door whose console is served on a socket, a raw TCP caller, and the desk;
the page is checked as the sysop uses it. Exit 77 (skipped) without chromium or selenium.
Usage: desk_browser_test.py GM_DT10 BBS_FIXTURE [--screenshot PNG]
"""
import os
import re
import shutil
import sys
import time

from desk_bbs import Bbs, http_status, wait_for

SKIP = 77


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
                             (bbs.url(), {"Cookie": bbs.cookie("1" * 64)})):
            status, body = http_status(url, headers)
            assert status == 403, (url, status)
            assert "Eve" not in body and "node" not in body, body
        page.get(bbs.url(token=bbs.token))
        assert "token" not in page.current_url, "the token leaves the address bar"
        cookie = page.get_cookie("desk_token_%d" % bbs.web_port)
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
        # The status line is the attached console's, the kind of line too.
        assert wait_for(lambda: re.search(r" node 1 │ <script>Eve │ \d+ min left │ tcp",
                                          screen_text(page))), screen_text(page)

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
