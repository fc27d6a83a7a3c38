#!/usr/bin/env python3
"""Reads a Netscape bookmark file as an HTML parser does (Python's html.parser, which decodes
character references in text and attribute values as browsers do) and prints its tree as
JSON: {"folders": [{"name", "folders", "bookmarks"}], "bookmarks": [{"name", "url", "tags",
"keyword", "comment"}]}."""
import html.parser
import json
import sys


class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = {"name": "", "folders": [], "bookmarks": []}
        self.stack = [self.root]
        self.pending = None  # the folder named by the last H3, entered at its <DL>
        self.text = None     # where the text of the open H3, A or DD goes
        self.target = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "h3":
            self.pending = {"name": "", "folders": [], "bookmarks": []}
            self.stack[-1]["folders"].append(self.pending)
            self.target, self.text = self.pending, "name"
        elif tag == "dl":
            if self.pending is not None:
                self.stack.append(self.pending)
                self.pending = None
        elif tag == "a":
            mark = {"name": "", "url": a.get("href", ""), "keyword": a.get("shortcuturl", ""),
                    "tags": [t for t in a.get("tags", "").split(",") if t], "comment": ""}
            self.stack[-1]["bookmarks"].append(mark)
            self.target, self.text = mark, "name"
        elif tag == "dd":
            if self.stack[-1]["bookmarks"]:
                self.target, self.text = self.stack[-1]["bookmarks"][-1], "comment"

    def handle_endtag(self, tag):
        if tag == "dl" and len(self.stack) > 1:
            self.stack.pop()
        if tag in ("h3", "a"):
            self.text = None

    def handle_data(self, data):
        if self.text is None:
            return
        if self.text == "comment":
            # A <DD> runs to the next tag; the white space before that tag is the file's.
            data = data.rstrip()
        self.target[self.text] += data

    def handle_comment(self, data):
        pass


def main():
    with open(sys.argv[1], encoding="utf-8-sig") as f:
        reader = Reader()
        reader.feed(f.read())
        reader.close()
    json.dump(reader.root, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
