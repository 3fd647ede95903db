#!/usr/bin/env python3
"""A loopback SDK server for tests and for a person trying the program (python3 standard library).

    sdk_server.py --settings SETTINGS.json [--port N] [--replies FILE] [--journal FILE]
                  [--exit-on-stdin-close] [--remember]

It listens on 127.0.0.1 (port 0 picks a free one) and prints "listening 127.0.0.1:PORT" first.
It routes the SDK's paths exactly (case-sensitive): encoded paths take a body in the SDK's
encoding (sdk_codec.py, shift table from the settings file) and answer in it; plain paths take a
form POST or a GET query and answer JSON; web pages answer HTML: their reply's raw text, else a
page that names the path. Anything else is 404.

Replies come from a table: {path: entry}, an entry being a reply object, or a list of them
answered in turn (the path's default once used up). A reply object may be a control object:
    {"drop": true}                                 close the connection unanswered
    {"raw": TEXT, "status": N, "contentType": T}   answer these bytes as they are
    {"reply": OBJECT, "status": N}                 answer OBJECT with another status
    {"delay": SECONDS, ...}                        answer only after that long (at most 30 s)
    {"hold": NAME, ...}                            answer only once POST /__velmo/release/NAME came
                                                   (a minute at most): a reply held for a test's
                                                   checks however slow the machine
    {"drip": SECONDS, ...}                         send the answer's body a byte at a time, that long
                                                   between bytes (for at most 120 s)
Without an entry a path answers its family's default (codes that mean success). The pay result
poll is answered per order first, my coupons per tab and the password login per password (PER_FIELD).

Texts in a reply (and a raw body) may name the server's own base URL, "{base}" (as in
"http://127.0.0.1:PORT/"), and any field of the request, "{x}" for the field "x": the answer to a
payment can name its order, and a reply can name a page of this server. A name the request does
not carry stays as written.

Every routed request is journaled as one JSON line {method, path, contentType, transport "E",
"P" or "W", fields, decodeError}; a body that does not decode is answered 400 with decodeError
set. Control: GET /__velmo/journal (the entries as a JSON array), POST /__velmo/replies (a table
merged over the current one), POST /__velmo/reset (journal emptied, replies back to the start,
holds forgotten), POST /__velmo/release/NAME (held answers of that name go, and later ones do not
wait).

With --remember the server keeps, for the run and for each account that logged in on its own,
what the player did (sub-accounts added and renamed, reviews and replies written and liked, the
phone bound, the real name checked, gifts received, messages read, coupons taken) and lays it over
the answers of the lists that show it (sdk_memory.py); the table stays every account's starting data.
"""

import argparse
import copy
import json
import os
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sdk_codec  # noqa: E402
import sdk_memory  # noqa: E402

# Reply families: the keys that carry the code and the message.
ONE_LETTER = {"z": 1, "b": "ok"}
READABLE = {"code": 1, "msg": "ok", "data": {}}
USER_CENTRE = {"a": 1, "b": "ok", "c": []}

E, P, W = "E", "P", "W"
ROUTES = {
    "Index/adddllog": (P, USER_CENTRE),
    "login/oneRegister": (E, ONE_LETTER),
    "Login/telregister": (E, ONE_LETTER),
    "Login/auto_login": (E, ONE_LETTER),
    "Sdkhome/forgetpassword": (E, USER_CENTRE),
    "Sdkhome/yzm": (P, USER_CENTRE),
    "login/dologin": (E, ONE_LETTER),
    "login/register": (E, ONE_LETTER),
    "login/idcheck": (E, ONE_LETTER),
    "Sdkmsg/getmsg": (E, READABLE),
    "User/setRole": (E, READABLE),
    "loginxiao/xiaohao": (E, {"code": 1, "msg": "ok", "data": [], "headimage": ""}),
    "Sdkhome/myxiaohao": (E, USER_CENTRE),
    "loginxiao/addxiaohao": (E, {"code": 1, "msg": "ok", "data": []}),
    "login/logout": (E, ONE_LETTER),
    "login/setTime": (E, ONE_LETTER),
    "sdkhomexiao/index": (E, {"a": 1, "b": "ok", "c": {}}),
    "Mynews/news": (P, USER_CENTRE),
    "Wxh5ptb/wxpay": (E, ONE_LETTER),
    "Alipay/alipay": (E, ONE_LETTER),
    "Sdkhome/editxiaohao": (E, USER_CENTRE),
    "Sdkhome/bdtel": (E, USER_CENTRE),
    "Sdkhome/jiebang": (E, USER_CENTRE),
    "Userexpand/getptblog": (P, USER_CENTRE),
    "Userexpand/payptblog": (P, USER_CENTRE),
    "Sdkhome/getdjqlog": (P, USER_CENTRE),
    "Sdkhome/paydjqlog": (P, USER_CENTRE),
    "Sdkhome/getstarcoinlog": (P, USER_CENTRE),
    "Sdkhome/paystarcoinlog": (P, USER_CENTRE),
    "Sdkhome/bookinglist": (P, USER_CENTRE),
    "Sdkhome/mybookinglist": (P, USER_CENTRE),
    "Sdkdetailxiao/couponlists": (P, USER_CENTRE),
    "Sdkhomexiao/mycoupon": (P, USER_CENTRE),
    "Sdkdetailxiao/record": (P, USER_CENTRE),
    "Sdkdetailxiao/allRecord": (P, USER_CENTRE),
    "Sdkdetailxiao/getcoupon": (E, USER_CENTRE),
    "Sdkdetailxiao/getcouponall": (E, USER_CENTRE),
    "Sdkdetail/fuli": (P, USER_CENTRE),
    "Sdkdetail/gameActivity": (P, USER_CENTRE),
    "Sdkdetail1/card": (P, []),
    "Card1/receive": (E, USER_CENTRE),
    "Server/lists2": (P, {"lists": [], "now_page": 1, "total_page": 1}),
    "Sdkdetail/gonglue": (P, USER_CENTRE),
    "Sdkcomments/get": (P, USER_CENTRE),
    "Sdkcomments/listscomments": (P, {"a": 1, "b": "ok", "c": {"lists": [], "now_page": 1}}),
    "Sdkcomments/commit": (P, USER_CENTRE),
    "Sdkcomments/good": (P, USER_CENTRE),
    "Mynews/listnews": (P, {"a": 1, "b": "ok", "c": [], "nowpage": 1, "allnum": 0}),
    "payxiao/getcoupons": (E, {"code": 1, "data": []}),
    "PayBillion/getPayWayios": (E, {"code": 1, "msg": "ok", "data": []}),
    "Ttbpay/getDJQ": (E, {"z": 1, "b": "0", "c": "ok"}),
    "TtbpayBillion/djqpay": (E, {"z": 1, "b": "order", "c": "ok"}),
    "TtbpayBillion/starcoinpay": (E, {"z": 1, "b": "order", "c": "ok"}),
    "TtbpayBillion/ttbnew": (E, {"z": 1, "b": "order", "c": "ok"}),
    "Ttbpay/getRUD": (E, {"z": 1, "b": "0", "c": "ok"}),
    "Service/getkefu": (E, {"code": 1, "msg": "ok", "data": {"url": ""}}),
    "pay/payRecords": (E, {"code": 1, "msg": "ok", "data": []}),
    "H5pay/pay": (E, {"z": 1, "b": "ok", "c": ""}),
    "Wxh5Billion/h5pay": (E, READABLE),
    "Wxh5otherBillion/h5pay": (E, READABLE),
    "AlipayappBillion/apppay": (E, {"z": 1, "b": "ok", "c": ""}),
    "AlipayappotherBillion/apppay": (E, {"z": 1, "b": "ok", "c": ""}),
    "Pay/getUserSuccess": (E, {"z": 0}),
    "Agreement/xieyi": (W, None),
    "User/yinsi": (W, None),
    # Pages that screens build from the base URL themselves.
    "Agreement/tx": (W, None),
    "Agreement/yz": (W, None),
    "Agreement/Information2": (W, None),
    "Agreement/rw": (W, None),
    "sdkservicesdk/sdk_kefu_index": (W, None),
    # A WeChat payment page of this server's own, for a reply to name ("{base}h5/wxpage?x={x}").
    "h5/wxpage": (W, None),
    # A page of this server's own for the articles, activities and messages a reply links to.
    "h5/article": (W, None),
    # The customer-service chat page of the sample's settings ("sdk.kefuChatUrl").
    "h5/kefu": (W, None),
    # The game-details query posts to the base URL followed by "d".
    "d": (E, READABLE),
}

# Paths answered per value of one field: a table entry "Pay/getUserSuccess x=ORDER" answers the
# polls whose field "x" is ORDER (and "Sdkhomexiao/mycoupon status=N" the tab N, whatever order
# two tabs' requests arrive in; "login/dologin b=PASSWORD" the logins with that password, so one
# password can be refused); other requests take the path's own entry or its default.
PER_FIELD = {"Pay/getUserSuccess": "x", "Sdkhomexiao/mycoupon": "status", "login/dologin": "b"}


class State:
    def __init__(self, table, replies, journal_path, remember=False):
        self.lock = threading.Lock()
        self.table = table
        self.start_replies = replies
        self.replies = json.loads(json.dumps(replies))
        self.journal = []
        self.journal_path = journal_path
        self.memory = sdk_memory.Memory() if remember else None
        self.releases = {}  # hold name -> threading.Event, set by /__velmo/release/<name>

    def release_of(self, name):
        with self.lock:
            return self.releases.setdefault(name, threading.Event())

    def has_reply(self, path):
        with self.lock:
            return bool(self.replies.get(path))

    def next_reply(self, path):
        with self.lock:
            entry = self.replies.get(path)
            if isinstance(entry, list):
                if not entry:
                    return None
                return entry.pop(0)
            return entry

    def peek(self, path, base, fields):
        """What the path would answer now (its entry, else its default), not using it up."""
        with self.lock:
            entry = self.replies.get(path)
            if isinstance(entry, list):
                entry = entry[0] if entry else None
        if entry is None or is_control(entry):
            entry = self.table.get(path, (None, None))[1]
        return fill_in(copy.deepcopy(entry), base, fields)

    def record(self, entry):
        with self.lock:
            self.journal.append(entry)
            if self.journal_path:
                with open(self.journal_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry, ensure_ascii=False) + "\n")


PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")


def fill_in(value, base, fields):
    """The reply with "{base}" and "{field}" filled in its texts (keys and values)."""
    def text(s):
        def one(m):
            name = m.group(1)
            if name == "base":
                return base
            if isinstance(fields, dict) and name in fields:
                v = fields[name]
                return v if isinstance(v, str) else json.dumps(v, ensure_ascii=False)
            return m.group(0)
        return PLACEHOLDER.sub(one, s)
    if isinstance(value, str):
        return text(value)
    if isinstance(value, list):
        return [fill_in(v, base, fields) for v in value]
    if isinstance(value, dict):
        return {text(k): fill_in(v, base, fields) for k, v in value.items()}
    return value


def is_control(entry):
    return isinstance(entry, dict) and any(k in entry for k in ("drop", "raw", "reply", "delay", "drip", "hold"))


class Handler(BaseHTTPRequestHandler):
    server_version = "VelmoSdkServer/1"

    def log_message(self, fmt, *args):  # quiet: the journal is the record
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def answer(self, status, data, content_type, drip=0):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if drip <= 0:
            self.wfile.write(data)
            return
        # Never idle for long, never done: until the client gives up (or 120 s have passed).
        end = time.time() + 120
        for i in range(len(data)):
            if time.time() > end:
                break
            try:
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
            except OSError:
                break
            time.sleep(drip)
        self.close_connection = True

    def answer_json(self, obj, status=200):
        self.answer(status, json.dumps(obj, ensure_ascii=False).encode("utf-8"), "application/json")

    def do_GET(self):
        self.handle_request("GET")

    def do_POST(self):
        self.handle_request("POST")

    def handle_request(self, method):
        state = self.server.state
        # The target as the request line held it (the standard handler folds a leading "//"), taken
        # apart by hand: a path that begins with "//" is no authority here.
        words = self.requestline.split()
        target = words[1] if len(words) >= 2 else self.path
        raw_path, _, query = target.partition("?")
        raw_path = raw_path.partition("#")[0]
        data = self.body()
        if raw_path.startswith("/__velmo/"):
            return self.control(method, raw_path[len("/__velmo/"):], data)
        path = raw_path[1:]
        content_type = self.headers.get("Content-Type")
        route = state.table.get(path)
        entry = {"method": method, "path": path, "contentType": content_type, "transport": None,
                 "fields": None, "decodeError": None}
        if route is None:
            state.record(entry)
            return self.answer(404, b"no such path", "text/plain")
        transport, default = route
        entry["transport"] = transport
        if transport == E:
            try:
                entry["fields"] = sdk_codec.decode_body(data, state.codec_table)
            except sdk_codec.CodecError as e:
                entry["decodeError"] = str(e)
        elif transport == P:
            text = data.decode("utf-8", "replace") if method == "POST" else query
            entry["fields"] = dict(urllib.parse.parse_qsl(text, keep_blank_values=True))
        state.record(entry)
        if entry["decodeError"] is not None:
            return self.answer(400, entry["decodeError"].encode("utf-8"), "text/plain")
        if transport == W and not state.has_reply(path):
            return self.answer(200, ("<html><body>%s</body></html>" % path).encode("utf-8"), "text/html; charset=utf-8")
        reply = None
        # Answers per value of a field (see PER_FIELD).
        if path in PER_FIELD and entry["fields"]:
            field = PER_FIELD[path]
            reply = state.next_reply("%s %s=%s" % (path, field, entry["fields"].get(field, "")))
        if reply is None:
            reply = state.next_reply(path)
        if reply is None:
            reply = default
        reply = fill_in(reply, "http://127.0.0.1:%d/" % self.server.server_address[1], entry["fields"])
        status = 200
        drip = 0
        if is_control(reply):
            if isinstance(reply.get("drip"), (int, float)):
                drip = float(reply["drip"])
            if isinstance(reply.get("hold"), str):
                state.release_of(reply["hold"]).wait(60)
            delay = reply.get("delay")
            if isinstance(delay, (int, float)) and delay > 0:
                time.sleep(min(float(delay), 30.0))
            if reply.get("drop"):
                self.close_connection = True
                return
            status = int(reply.get("status", 200))
            if "raw" in reply:
                return self.answer(status, reply["raw"].encode("utf-8"), reply.get("contentType", "text/html"), drip)
            reply = reply.get("reply")
        if state.memory is not None and status == 200:
            base = "http://127.0.0.1:%d/" % self.server.server_address[1]
            table_reply = lambda listed: state.peek(listed, base, entry["fields"])  # noqa: E731
            reply = state.memory.remember(path, entry["fields"], reply, table_reply)
            reply = state.memory.show(path, entry["fields"], reply, table_reply)
        if transport == E:
            self.answer(status, sdk_codec.encode_body(reply, state.codec_table), "text/html", drip)
        else:
            self.answer(status, json.dumps(reply, ensure_ascii=False).encode("utf-8"), "application/json", drip)

    def control(self, method, name, data):
        state = self.server.state
        if method == "GET" and name == "journal":
            with state.lock:
                return self.answer_json(list(state.journal))
        if method == "POST" and name == "replies":
            try:
                table = json.loads(data.decode("utf-8"))
            except ValueError as e:
                return self.answer(400, str(e).encode("utf-8"), "text/plain")
            if not isinstance(table, dict):
                return self.answer(400, b"the replies are not an object", "text/plain")
            with state.lock:
                state.replies.update(table)
            return self.answer_json({"ok": True})
        if method == "POST" and name == "reset":
            with state.lock:
                state.journal = []
                state.replies = json.loads(json.dumps(state.start_replies))
                state.releases = {}
                if state.memory is not None:
                    state.memory = sdk_memory.Memory()
            return self.answer_json({"ok": True})
        if method == "POST" and name.startswith("release/"):
            state.release_of(name[len("release/"):]).set()
            return self.answer_json({"ok": True})
        self.answer(404, b"no such control", "text/plain")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--settings", required=True, help="settings file holding sdk.shiftTable")
    parser.add_argument("--replies", help="JSON file: {path: reply or [replies]}")
    parser.add_argument("--journal", help="file the journal lines are appended to")
    parser.add_argument("--exit-on-stdin-close", action="store_true", help="stop when standard input closes")
    parser.add_argument("--remember", action="store_true",
                        help="lay what the player did over the lists' answers for the run (sdk_memory.py)")
    args = parser.parse_args()
    replies = {}
    if args.replies:
        with open(args.replies, encoding="utf-8") as f:
            replies = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.state = State(ROUTES, replies, args.journal, args.remember)
    server.state.codec_table = sdk_codec.load_table(args.settings)
    print("listening 127.0.0.1:%d" % server.server_address[1], flush=True)
    if args.exit_on_stdin_close:
        def watch():
            sys.stdin.read()
            server.shutdown()
        threading.Thread(target=watch, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    server.server_close()


if __name__ == "__main__":
    main()
