"""What the loopback SDK server remembers for a run with --remember (python3 standard library).

A person trying the program expects what they did to show: the server's replies come from the
reply table, and this keeps, for the run and for each account on its own, the player's accepted
actions and lays them over the table's answers to the lists that show them:

    a sub-account added ("loginxiao/addxiaohao")   listed by "loginxiao/xiaohao", "Sdkhome/myxiaohao"
                                                    and the coupon centre's picker; answered by the
                                                    add itself (the whole list)
    a sub-account renamed ("Sdkhome/editxiaohao")  the same lists
    a review or a reply written ("Sdkcomments/commit", with "pid" for a reply)
                                                    "Sdkcomments/get", "Sdkcomments/listscomments"
    a review liked ("Sdkcomments/good")            "Sdkcomments/get" (one more like, the player's own)
    the phone bound or unbound ("Sdkhome/bdtel", "Sdkhome/jiebang")
                                                    "sdkhomexiao/index" ("ismobile", "mobile" masked)
    the real name checked ("login/idcheck")        "sdkhomexiao/index" ("id_card"), the logins ("rz" 0)
    a gift received ("Card1/receive")              "Sdkdetail1/card" (its row received, with a code)
    a message read ("Mynews/news")                 "Mynews/listnews" (read), "sdkhomexiao/index" ("weidu")
    a coupon taken by a sub-account ("Sdkdetailxiao/getcoupon", "Sdkdetailxiao/getcouponall")
                                                    the coupon centre ("is_get") and its picker ("已领"),
                                                    "Sdkhomexiao/mycoupon" (usable), "payxiao/getcoupons"

Whose memory: the SDK's calls carry no session token, only the account's name (its login's uid),
each call under its own key ("z", "username", "i"). An account has a memory once a login of it
was accepted in the run, and a call reads and changes only the memory of the account it names; a
call naming an account that has not logged in gets the table's answers and changes nothing, and
an action on a sub-account that is not the named account's own (a rename, a coupon taken for it)
is not remembered. A second account starts from the table, whatever the first one did.

An action is remembered only when the server's answer accepts it (code 1), so a refusal in the
table is still a refusal. The player's own texts are laid in as they were typed, after the table's
"{field}" names were filled in; a phone number is kept and shown masked only (its first three and
last four digits), as the binding form shows it. Rows come first, newest first, on a list's first
page only.
"""

import copy
import threading

# The logins whose accepted reply ("z" 1) names the account in "b".
LOGINS = ("login/dologin", "Login/telregister", "Login/auto_login")
# The key that names the account, per path; every other path names it "username".
ACCOUNT_KEY = {**{path: "z" for path in LOGINS}, "loginxiao/xiaohao": "z", "loginxiao/addxiaohao": "z", "payxiao/getcoupons": "z",
               "login/idcheck": "i", "login/logout": "z", "Sdkmsg/getmsg": "z"}
RECEIVED = "已领"


def _accepted(reply, key):
    value = reply.get(key) if isinstance(reply, dict) else None
    return str(value) == "1"


def _suffix(username):
    """The sub-account's number: the text after the account's last "-"."""
    return username.rpartition("-")[2] if isinstance(username, str) else ""


def masked(phone):
    """The number as the binding form hands it back: its first three characters, "****", the rest
    from the eighth on. A text already masked, or too short to mask, stays as it is."""
    if not isinstance(phone, str) or "*" in phone or len(phone) < 8:
        return phone
    return phone[:3] + "****" + phone[7:]


def _number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


class Account:
    """What one account did in the run."""

    def __init__(self):
        self.added = []          # (number, nickname) of the sub-accounts added
        self.renamed = {}        # number (text) -> nickname
        self.reviews = []        # review rows written, newest first
        self.replies = {}        # review id (text) -> reply rows written, newest first
        self.liked = set()       # review ids (text)
        self.phone = None        # None: as the table says; "" unbound; else the masked number
        self.real_name = False
        self.received = set()    # gift ids (text)
        self.read = set()        # message ids (text)
        self.taken = {}          # sub-account id (text) -> coupon ids (text)


class Memory:
    def __init__(self):
        self.lock = threading.Lock()
        self.accounts = {}       # account name -> Account
        self.next_comment = 100000

    def _account(self, path, fields):
        name = fields.get(ACCOUNT_KEY.get(path, "username"))
        return self.accounts.get(name) if isinstance(name, str) else None

    # ---- The player's actions

    def remember(self, path, fields, reply, table_reply):
        """Keeps what an accepted request did; returns the reply to answer (the add's new list).
        `table_reply(path)` is what the table answers that path for this request."""
        fields = fields if isinstance(fields, dict) else {}
        with self.lock:
            if path in LOGINS and _accepted(reply, "z"):
                name = reply.get("b") if isinstance(reply.get("b"), str) and reply.get("b") else fields.get("z")
                if isinstance(name, str) and name:
                    self.accounts.setdefault(name, Account())
            mine = self._account(path, fields)
            if mine is None:
                return reply
            if path == "loginxiao/addxiaohao" and _accepted(reply, "code"):
                numbers = [int(n) for n in self._numbers(mine, table_reply) if n.isdigit()]
                mine.added.append((max(numbers, default=0) + 1, fields.get("x", "")))
                listed = table_reply("loginxiao/xiaohao")
                if isinstance(listed, dict):
                    reply = dict(reply)
                    reply["data"] = self._login_rows(mine, listed, fields)
            elif path == "Sdkhome/editxiaohao" and _accepted(reply, "a"):
                account, _, number = str(fields.get("xiaohao", "")).rpartition("-")
                if account == fields.get("username") and number in self._numbers(mine, table_reply):
                    mine.renamed[number] = fields.get("nickname", "")
            elif path == "Sdkcomments/commit" and _accepted(reply, "a"):
                self.next_comment += 1
                # "刚刚" (just now) for its time: the same text in every run, for the pictures.
                row = {"id": self.next_comment, "full_name": fields.get("username", ""),
                       "content": fields.get("content", ""), "createtime": "刚刚",
                       "avatar": "", "good": 0, "isgood": 0, "level": 0, "goldcoin": 0, "number_reply": 0}
                if fields.get("pid"):
                    mine.replies.setdefault(str(fields["pid"]), []).insert(0, row)
                else:
                    mine.reviews.insert(0, row)
            elif path == "Sdkcomments/good" and _accepted(reply, "a"):
                mine.liked.add(str(fields.get("comments_id", "")))
            elif path == "Sdkhome/bdtel" and _accepted(reply, "a"):
                mine.phone = masked(fields.get("tel", ""))
            elif path == "Sdkhome/jiebang" and _accepted(reply, "a"):
                mine.phone = ""
            elif path == "login/idcheck" and _accepted(reply, "z"):
                mine.real_name = True
            elif path == "Card1/receive" and _accepted(reply, "a"):
                mine.received.add(str(fields.get("cardid", "")))
            elif path == "Mynews/news" and _accepted(reply, "a"):
                # Only a message the list shows unread lowers the count.
                listed = table_reply("Mynews/listnews")
                rows = listed.get("c") if isinstance(listed, dict) else None
                unread = {str(r.get("id")) for r in rows or [] if isinstance(r, dict) and str(r.get("status")) != "1"}
                if str(fields.get("id", "")) in unread:
                    mine.read.add(str(fields.get("id", "")))
            elif path in ("Sdkdetailxiao/getcoupon", "Sdkdetailxiao/getcouponall") and _accepted(reply, "a"):
                sub = str(fields.get("xiaohao_id", ""))
                if sub in self._numbers(mine, table_reply):
                    coupons = ({str(fields.get("cid", ""))} if path == "Sdkdetailxiao/getcoupon"
                               else set(self._coupons(table_reply)))
                    mine.taken.setdefault(sub, set()).update(coupons)
        return reply

    # ---- The lists that show them

    def show(self, path, fields, reply, table_reply):
        """The reply with what the named account did laid over it."""
        fields = fields if isinstance(fields, dict) else {}
        first_page = str(fields.get("pagecode", "1")) == "1"
        with self.lock:
            mine = self._account(path, fields)
            if mine is None:
                return reply
            if path in LOGINS and mine.real_name and isinstance(reply, dict) and _accepted(reply, "z"):
                reply = dict(reply, rz="0", isck="1")
            elif path == "loginxiao/xiaohao" and isinstance(reply, dict):
                reply = dict(reply)
                reply["data"] = self._login_rows(mine, reply, fields)
            elif path == "Sdkhome/myxiaohao" and isinstance(reply, dict) and isinstance(reply.get("c"), list):
                reply = copy.deepcopy(reply)
                for number, nickname in mine.added:
                    reply["c"].append({"username": "%s-%d" % (fields.get("username", ""), number),
                                       "nickname": nickname, "rolename": "", "rolelevel": "0",
                                       "zonename": "样例服", "lasttime": "0"})
                self._rename(mine, reply["c"])
            elif path == "Sdkcomments/get" and first_page:
                reply = self._prepend(reply, mine.reviews)
                self._like(mine, reply)
            elif path == "Sdkcomments/listscomments" and first_page:
                reply = self._prepend(reply, mine.replies.get(str(fields.get("comments_id", "")), []))
            elif path == "sdkhomexiao/index" and isinstance(reply, dict) and isinstance(reply.get("c"), dict):
                reply = copy.deepcopy(reply)
                info = reply["c"].get("uinfo")
                if isinstance(info, dict):
                    if mine.phone is not None:
                        info["ismobile"] = 1 if mine.phone else 0
                        info["mobile"] = mine.phone
                    info["mobile"] = masked(info.get("mobile"))
                    if mine.real_name:
                        info["id_card"] = 1
                    if mine.read and isinstance(info.get("weidu"), int):
                        info["weidu"] = max(0, info["weidu"] - len(mine.read))
            elif path == "Sdkdetail1/card" and isinstance(reply, list):
                reply = copy.deepcopy(reply)
                for row in reply:
                    if isinstance(row, dict) and str(row.get("id")) in mine.received:
                        row["status"] = 1
                        row.setdefault("code", "STAR-%04d-GIFT" % int(row.get("id", 0) or 0))
            elif path == "Mynews/listnews" and isinstance(reply, dict) and isinstance(reply.get("c"), list):
                reply = copy.deepcopy(reply)
                for row in reply["c"]:
                    if isinstance(row, dict) and str(row.get("id")) in mine.read:
                        row["status"] = "1"
            elif path == "Sdkdetailxiao/couponlists" and isinstance(reply, dict) and isinstance(reply.get("c"), dict):
                taken = mine.taken.get(str(fields.get("xiaohao_id", "")), set())
                reply = copy.deepcopy(reply)
                for row in reply["c"].get("data") or []:
                    if isinstance(row, dict) and str(row.get("cid")) in taken:
                        row["is_get"] = "1"
            elif path in ("Sdkdetailxiao/record", "Sdkdetailxiao/allRecord") and isinstance(reply, dict) \
                    and isinstance(reply.get("c"), list):
                wanted = {str(fields.get("cid", ""))} if path == "Sdkdetailxiao/record" else set(self._coupons(table_reply))
                reply = copy.deepcopy(reply)
                listed = {str(r.get("id")) for r in reply["c"] if isinstance(r, dict)}
                for number, nickname in mine.added:
                    if str(number) not in listed:
                        reply["c"].append({"id": number, "nickname": nickname, "status": "未领"})
                for row in reply["c"]:
                    if not isinstance(row, dict):
                        continue
                    if str(row.get("id")) in mine.renamed:
                        row["nickname"] = mine.renamed[str(row.get("id"))]
                    if wanted and wanted <= mine.taken.get(str(row.get("id")), set()):
                        row["status"] = RECEIVED
            elif path == "Sdkhomexiao/mycoupon" and first_page and str(fields.get("status")) == "1" \
                    and isinstance(reply, dict):
                rows = [{"gamename": c.get("gamename", ""), "coupon_money": c.get("coupon_money", ""),
                         "pay_money": c.get("pay_money", ""), "end_time": self._end(c)}
                        for c in self._taken_coupons(mine, fields, table_reply)]
                if rows:
                    reply = copy.deepcopy(reply)
                    listed = reply.get("lists")
                    reply["lists"] = (listed if isinstance(listed, list) else []) + rows
            elif path == "payxiao/getcoupons" and isinstance(reply, dict) and _accepted(reply, "code"):
                amount = _number(fields.get("mm"))
                rows = []
                for c in self._taken_coupons(mine, fields, table_reply):
                    least = _number(c.get("pay_money"))
                    usable = amount is not None and least is not None and amount >= least
                    rows.append({"cid": str(c.get("cid")), "coupon_name": "抵扣券", "gamename": c.get("gamename", ""),
                                 "pay_money": c.get("pay_money", ""), "coupon_money": c.get("coupon_money", ""),
                                 "av": "1" if usable else "0", "av_time": self._end(c)})
                if rows:
                    reply = copy.deepcopy(reply)
                    listed = reply.get("data")
                    reply["data"] = (listed if isinstance(listed, list) else []) + rows
        return reply

    # ---- Helpers (called with the lock held)

    def _numbers(self, mine, table_reply):
        """The account's sub-accounts by number (text): the table's login list and those added."""
        listed = table_reply("loginxiao/xiaohao")
        rows = listed.get("data") if isinstance(listed, dict) else None
        numbers = {_suffix(r.get("username")) for r in rows or [] if isinstance(r, dict)}
        numbers |= {str(r.get("id")) for r in rows or [] if isinstance(r, dict) and "id" in r}
        numbers |= {str(n) for n, _ in mine.added}
        numbers.discard("")
        return numbers

    @staticmethod
    def _coupons(table_reply):
        """The coupon centre's coupons: the table's rows, by id (text), in order."""
        listed = table_reply("Sdkdetailxiao/couponlists")
        c = listed.get("c") if isinstance(listed, dict) else None
        rows = c.get("data") if isinstance(c, dict) else None
        return [str(r.get("cid")) for r in rows or [] if isinstance(r, dict)]

    @staticmethod
    def _taken_coupons(mine, fields, table_reply):
        """The coupon centre's rows the request's sub-account took, in the centre's order."""
        taken = mine.taken.get(str(fields.get("xiaohao_id", "")), set())
        listed = table_reply("Sdkdetailxiao/couponlists")
        c = listed.get("c") if isinstance(listed, dict) else None
        rows = c.get("data") if isinstance(c, dict) else None
        return [r for r in rows or [] if isinstance(r, dict) and str(r.get("cid")) in taken]

    @staticmethod
    def _end(coupon):
        """The last day of a coupon centre row's "time" ("2026.12.01-2027.01.31"), written as the
        coupon lists write their days ("2027-01-31")."""
        return str(coupon.get("time", "")).rpartition("-")[2].replace(".", "-")

    def _login_rows(self, mine, listed, fields):
        rows = copy.deepcopy(listed.get("data")) if isinstance(listed.get("data"), list) else []
        for number, nickname in mine.added:
            rows.append({"id": number, "nickname": nickname, "username": "%s-%d" % (fields.get("z", ""), number),
                         "sign": "sub-sign-%d" % number, "login_time": "1765843200", "lasttime": 0})
        self._rename(mine, rows)
        return rows

    @staticmethod
    def _rename(mine, rows):
        for row in rows:
            if isinstance(row, dict) and _suffix(row.get("username")) in mine.renamed:
                row["nickname"] = mine.renamed[_suffix(row.get("username"))]

    @staticmethod
    def _like(mine, reply):
        rows = reply.get("c", {}).get("lists") if isinstance(reply, dict) and isinstance(reply.get("c"), dict) else None
        for row in rows or []:
            if isinstance(row, dict) and str(row.get("id")) in mine.liked and str(row.get("isgood")) != "1":
                row["isgood"] = 1
                row["good"] = int(_number(row.get("good")) or 0) + 1

    @staticmethod
    def _prepend(reply, rows):
        if not isinstance(reply, dict) or not isinstance(reply.get("c"), dict):
            return reply
        reply = copy.deepcopy(reply)
        listed = reply["c"].get("lists")
        reply["c"]["lists"] = copy.deepcopy(rows) + (listed if isinstance(listed, list) else [])
        return reply
