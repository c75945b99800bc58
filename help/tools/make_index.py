#!/usr/bin/env python3
"""Writes the help's index (.hhk) from its pages.

    make_index.py HELP_FOLDER OUTPUT.hhk

Every page gives its title and the keywords of its <meta name="keywords">
(separated by ";"). Every message of the messages page (<dt class="mensaje"
id="…">) gives its whole text, and each of its words gives a keyword that
lists the messages holding it: the index finds a message by any of its words.
"""
import glob
import html
import os
import re
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helptext import read_page  # noqa: E402

# Words too common to find anything by.
STOPWORDS = set("""
    los las del por que una con sin más hay son sus qué así tal dos ese esa
    ante bajo cada como cual cuando desde donde entre este esta esto estos estas ellos hacia
    hasta menos mismo otra otro otros otras para pero porque puede sobre solo también tiene
    tienen todo toda todos todas tras unos unas vuelva cuyo cuya sino sólo aquí allí será
    """.split())


def sort_key(text):
    plain = unicodedata.normalize("NFKD", text.casefold())
    return "".join(c for c in plain if not unicodedata.combining(c)), text


def words(text):
    for word in re.findall(r"[^\W\d_]{3,}", text):
        keep = word if word.isupper() else word.lower()
        if keep.lower() not in STOPWORDS:
            yield keep


def escaped(text):
    """HTML Help reads an index in the code page of the help's language
    (Windows-1252 for Spanish), not UTF-8; a character that code page lacks
    goes as an entity."""
    return html.escape(text, quote=False).replace('"', "&quot;")


def entry(name, targets, indent="  "):
    """One keyword and its (title, local) targets."""
    out = [f'{indent}<LI> <OBJECT type="text/sitemap">',
           f'{indent}  <param name="Name" value="{escaped(name)}">']
    for title, local in targets:
        if len(targets) > 1:
            out.append(f'{indent}  <param name="Name" value="{escaped(title)}">')
        out.append(f'{indent}  <param name="Local" value="{escaped(local)}">')
    out.append(f"{indent}  </OBJECT>")
    return out


def main(argv):
    if len(argv) != 3:
        print("uso: make_index.py CARPETA_DE_LA_AYUDA SALIDA.hhk", file=sys.stderr)
        return 64
    keywords = {}  # keyword -> [(title, local)]

    def add(keyword, title, local):
        targets = keywords.setdefault(keyword, [])
        if (title, local) not in targets:
            targets.append((title, local))

    for path in sorted(glob.glob(os.path.join(argv[1], "*.html"))):
        name = os.path.basename(path)
        page = read_page(path)
        title = page.title.strip()
        if not title:
            print(f"{path}: la página no tiene <title>", file=sys.stderr)
            return 1
        add(title, title, name)
        for keyword in page.keywords:
            add(keyword, title, name)
        for ident, text in page.messages:
            if not ident:
                print(f"{path}: un mensaje no tiene id: {text}", file=sys.stderr)
                return 1
            local = f"{name}#{ident}"
            add(text, text, local)
            for word in set(words(text)):
                add(word, text, local)

    lines = ['<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">', "<HTML>", "<HEAD>",
             "</HEAD>",
             "<BODY>", "<UL>"]
    for keyword in sorted(keywords, key=sort_key):
        lines += entry(keyword, sorted(keywords[keyword], key=lambda t: sort_key(t[0])))
    lines += ["</UL>", "</BODY>", "</HTML>", ""]
    with open(argv[2], "w", encoding="cp1252", errors="xmlcharrefreplace", newline="\r\n") as f:
        f.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
