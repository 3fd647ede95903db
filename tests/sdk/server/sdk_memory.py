"""What the loopback SDK server remembers for a run with --remember (python3 standard library).

A person trying the program expects what they did to show: the server's replies come from the
reply table, and this keeps, for the run, the player's accepted actions and lays them over the
table's answers to the lists that show them:

    a sub-account added ("loginxiao/addxiaohao")   listed by "loginxiao/xiaohao", "Sdkhome/myxiaohao"
                                                    and answered by the add itself (the whole list)
    a sub-account renamed ("Sdkhome/editxiaohao")  the same two lists
    a review or a reply written ("Sdkcomments/commit", with "pid" for a reply)
                                                    "Sdkcomments/get", "Sdkcomments/listscomments"
    the phone bound or unbound ("Sdkhome/bdtel", "Sdkhome/jiebang")
                                                    "sdkhomexiao/index" ("ismobile", "mobile")
    a gift received ("Card1/receive")              "Sdkdetail1/card" (its row received, with a code)
    a message read ("Mynews/news")                 "Mynews/listnews" (read), "sdkhomexiao/index" ("weidu")

An action is remembered only when the server's answer accepts it (code 1), so a refusal in the
table is still a refusal. The player's own texts are laid in as they were typed, after the table's
"{field}" names were filled in. Rows come first, newest first, on a list's first page only.
"""

import copy
import threading


def _accepted(reply, key):
    value = reply.get(key) if isinstance(reply, dict) else None
    return str(value) == "1"


def _suffix(username):
    """The sub-account's number: the text after the account's last "-"."""
    return username.rpartition("-")[2] if isinstance(username, str) else ""


class Memory:
    def __init__(self):
        self.lock = threading.Lock()
        self.added = []          # (number, nickname) of the sub-accounts added
        self.renamed = {}        # number -> nickname
        self.reviews = []        # review rows written, newest first
        self.replies = {}        # review id (text) -> reply rows written, newest first
        self.phone = None        # None: as the table says; "" unbound; else the bound number
        self.received = set()    # gift ids (text)
        self.read = set()        # message ids (text)
        self.next_comment = 100000

    # ---- The player's actions

    def remember(self, path, fields, reply, table_reply):
        """Keeps what an accepted request did; returns the reply to answer (the add's new list)."""
        fields = fields if isinstance(fields, dict) else {}
        with self.lock:
            if path == "loginxiao/addxiaohao" and _accepted(reply, "code"):
                listed = table_reply("loginxiao/xiaohao")
                rows = listed.get("data") if isinstance(listed, dict) else None
                numbers = [int(_suffix(r.get("username"))) for r in rows or [] if _suffix(r.get("username")).isdigit()]
                numbers += [n for n, _ in self.added]
                self.added.append((max(numbers, default=0) + 1, fields.get("x", "")))
                if isinstance(listed, dict):
                    reply = dict(reply)
                    reply["data"] = self._login_rows(listed, fields)
            elif path == "Sdkhome/editxiaohao" and _accepted(reply, "a"):
                self.renamed[_suffix(fields.get("xiaohao"))] = fields.get("nickname", "")
            elif path == "Sdkcomments/commit" and _accepted(reply, "a"):
                self.next_comment += 1
                # "刚刚" (just now) for its time: the same text in every run, for the pictures.
                row = {"id": self.next_comment, "full_name": fields.get("username", ""),
                       "content": fields.get("content", ""), "createtime": "刚刚",
                       "avatar": "", "good": 0, "isgood": 0, "level": 0, "goldcoin": 0, "number_reply": 0}
                if fields.get("pid"):
                    self.replies.setdefault(str(fields["pid"]), []).insert(0, row)
                else:
                    self.reviews.insert(0, row)
            elif path == "Sdkhome/bdtel" and _accepted(reply, "a"):
                self.phone = fields.get("tel", "")
            elif path == "Sdkhome/jiebang" and _accepted(reply, "a"):
                self.phone = ""
            elif path == "Card1/receive" and _accepted(reply, "a"):
                self.received.add(str(fields.get("cardid", "")))
            elif path == "Mynews/news" and _accepted(reply, "a"):
                self.read.add(str(fields.get("id", "")))
        return reply

    # ---- The lists that show them

    def show(self, path, fields, reply):
        """The reply with what was remembered laid over it."""
        fields = fields if isinstance(fields, dict) else {}
        first_page = str(fields.get("pagecode", "1")) == "1"
        with self.lock:
            if path == "loginxiao/xiaohao" and isinstance(reply, dict):
                reply = dict(reply)
                reply["data"] = self._login_rows(reply, fields)
            elif path == "Sdkhome/myxiaohao" and isinstance(reply, dict) and isinstance(reply.get("c"), list):
                reply = copy.deepcopy(reply)
                for number, nickname in self.added:
                    reply["c"].append({"username": "%s-%d" % (fields.get("username", ""), number),
                                       "nickname": nickname, "rolename": "", "rolelevel": "0",
                                       "zonename": "样例服", "lasttime": "0"})
                self._rename(reply["c"])
            elif path == "Sdkcomments/get" and first_page:
                reply = self._prepend(reply, self.reviews)
            elif path == "Sdkcomments/listscomments" and first_page:
                reply = self._prepend(reply, self.replies.get(str(fields.get("comments_id", "")), []))
            elif path == "sdkhomexiao/index" and isinstance(reply, dict) and isinstance(reply.get("c"), dict):
                reply = copy.deepcopy(reply)
                info = reply["c"].get("uinfo")
                if isinstance(info, dict):
                    if self.phone is not None:
                        info["ismobile"] = 1 if self.phone else 0
                        info["mobile"] = self.phone
                    if self.read and isinstance(info.get("weidu"), int):
                        info["weidu"] = max(0, info["weidu"] - len(self.read))
            elif path == "Sdkdetail1/card" and isinstance(reply, list):
                reply = copy.deepcopy(reply)
                for row in reply:
                    if isinstance(row, dict) and str(row.get("id")) in self.received:
                        row["status"] = 1
                        row.setdefault("code", "STAR-%04d-GIFT" % int(row.get("id", 0) or 0))
            elif path == "Mynews/listnews" and isinstance(reply, dict) and isinstance(reply.get("c"), list):
                reply = copy.deepcopy(reply)
                for row in reply["c"]:
                    if isinstance(row, dict) and str(row.get("id")) in self.read:
                        row["status"] = "1"
        return reply

    def _login_rows(self, listed, fields):
        rows = copy.deepcopy(listed.get("data")) if isinstance(listed.get("data"), list) else []
        for number, nickname in self.added:
            rows.append({"id": number, "nickname": nickname, "username": "%s-%d" % (fields.get("z", ""), number),
                         "sign": "sub-sign-%d" % number, "login_time": "1765843200", "lasttime": 0})
        self._rename(rows)
        return rows

    def _rename(self, rows):
        for row in rows:
            if isinstance(row, dict) and _suffix(row.get("username")) in self.renamed:
                row["nickname"] = self.renamed[_suffix(row.get("username"))]

    @staticmethod
    def _prepend(reply, rows):
        if not rows or not isinstance(reply, dict) or not isinstance(reply.get("c"), dict):
            return reply
        reply = copy.deepcopy(reply)
        listed = reply["c"].get("lists")
        reply["c"]["lists"] = copy.deepcopy(rows) + (listed if isinstance(listed, list) else [])
        return reply
