#!/usr/bin/python3
"""The sysop's desk's locks, end to end over 127.0.0.1 with no browser: a WebSocket upgrade
without the token, with a wrong one, from a foreign Origin or on another protocol is
refused and is sent nothing of a door; wrong tokens lock an address out, the right token
too, for a while; the token is in neither of the desk's outputs when they are no terminal.
Usage: desk_security_test.py GM_DT10 BBS_FIXTURE
"""
import base64
import os
import socket
import sys
import urllib.request

from desk_bbs import Bbs, free_port, http_status, wait_for

DOOR_DATA = b"Eve"  # the caller's name, which the nodes' list carries


def upgrade(bbs, cookie=None, origin="own", protocol="desk", host=None, path="/ws"):
    """A WebSocket upgrade by hand: the answer's status and every byte sent after it, read
    until the desk closes or has sent the node list (bounded by the socket's timeout)."""
    own = "127.0.0.1:%d" % bbs.web_port
    lines = ["GET %s HTTP/1.1" % path, "Host: " + (host or own), "Upgrade: websocket",
             "Connection: Upgrade", "Sec-WebSocket-Version: 13",
             "Sec-WebSocket-Key: " + base64.b64encode(os.urandom(16)).decode()]
    if protocol:
        lines.append("Sec-WebSocket-Protocol: " + protocol)
    if origin:
        lines.append("Origin: " + ("http://" + own if origin == "own" else origin))
    if cookie:
        lines.append("Cookie: " + bbs.cookie(cookie))
    received = b""
    with socket.create_connection(("127.0.0.1", bbs.web_port), timeout=3) as s:
        s.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        try:
            while DOOR_DATA not in received:
                data = s.recv(65536)
                if not data:
                    break
                received += data
        except socket.timeout:
            pass
    head, _, body = received.partition(b"\r\n\r\n")
    status = int(head.split(b" ")[1]) if head.startswith(b"HTTP/1.1 ") else 0
    return status, body


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bbs = Bbs(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
    try:
        bbs.call()
        assert wait_for(lambda: "QuIlLoN DrAkE" in bbs.caller_text()), bbs.caller_text()

        # The desk's own page, with its cookie, gets the list: what the others must not.
        status, body = upgrade(bbs, cookie=bbs.token)
        assert status == 101 and DOOR_DATA in body, (status, body)
        refused = {
            "no token": dict(),
            "a wrong token": dict(cookie="0" * 64),
            "a token one digit short": dict(cookie=bbs.token[:-1]),
            "a foreign Origin": dict(cookie=bbs.token, origin="http://evil.example"),
            "another port's Origin": dict(cookie=bbs.token, origin="http://127.0.0.1:1"),
            "no Origin": dict(cookie=bbs.token, origin=None),
            "Origin null": dict(cookie=bbs.token, origin="null"),
            "no token, no protocol": dict(protocol=None),
            "no token, the http protocol": dict(protocol="http"),
            "no token, the doors' protocol": dict(protocol="doors"),
            "no token, a protocol of no one's": dict(protocol="chat"),
        }
        for why, how in refused.items():
            status, body = upgrade(bbs, **how)
            assert status != 101 and DOOR_DATA not in body, (why, status, body)

        # A page of another site cannot lock the sysop out: its requests are refused
        # without counting against the address.
        for _ in range(8):
            status, _ = http_status(bbs.url(token="1" * 64), {"Sec-Fetch-Site": "cross-site"})
            assert status == 403, status
        status, _ = http_status(bbs.url("/desk.js"), {"Cookie": bbs.cookie(bbs.token)})
        assert status == 200, "a cross-site page locked the sysop out: %d" % status
        # Cookies of other servers on 127.0.0.1 beside the desk's.
        many = "; ".join("other%d=%s" % (i, "x" * 40) for i in range(40))
        status, _ = http_status(bbs.url("/desk.js"),
                                {"Cookie": many + "; " + bbs.cookie(bbs.token)})
        assert status == 200, "a long Cookie header: %d" % status

        # A second desk on the same host (cookies know no port) leaves the first one's.
        other = os.path.join(bbs.work, "other")
        os.makedirs(other, mode=0o700)
        port = free_port()
        second = bbs.start([bbs.gm, "desk", "--port", str(port), other], bbs.work,
                           os.path.join(bbs.work, "second.out"))
        token_file = os.path.join(other, "desk.token")
        assert wait_for(lambda: "desk.token" in bbs.read(os.path.join(bbs.work, "second.out")))
        jar = urllib.request.build_opener(urllib.request.HTTPCookieProcessor())
        for url in (bbs.url(token=bbs.token),
                    "http://127.0.0.1:%d/?token=%s" % (port, bbs.read(token_file).strip())):
            assert jar.open(url, timeout=5).status == 200
        assert jar.open(bbs.url("/desk.js"), timeout=5).status == 200, "the first desk's cookie"

        # Five wrong tokens, then the right one is refused too, the page and the socket.
        for _ in range(5):
            assert http_status(bbs.url(token="2" * 64))[0] == 403
        status, _ = http_status(bbs.url("/desk.js"), {"Cookie": bbs.cookie(bbs.token)})
        assert status == 403, "the right token while locked out: %d" % status
        status, body = upgrade(bbs, cookie=bbs.token)
        assert status != 101 and DOOR_DATA not in body, (status, body)

        out = bbs.read(bbs.desk_out)
        assert "desk.token" in out and bbs.token not in out, out
        print("desk security test: passed")
        return 0
    finally:
        bbs.stop()


if __name__ == "__main__":
    sys.exit(main())
