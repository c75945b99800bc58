#!/usr/bin/env python3
"""The compiled help file, read back by another program than the one that
wrote it: Debian's libchm (extract_chmLib) takes every file out of it, and
the test checks what the viewer will look for.

    compiled_file_test.py PLADUNA.chm

- the context table (#IVB, names in #STRINGS) gives context 3 (F1 in the
  dialog) a page inside the file: the dialog's topic;
- every page, picture and style sheet that a page, the contents or the index
  links to is inside the file, and so is every anchor they point at.
Exits 77 (skipped) without extract_chmLib (Debian libchm-bin).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from helptext import read_page  # noqa: E402

DIALOG_CONTEXT = 3
EXTERNAL = ("http:", "https:", "mailto:", "ms-its:", "mk:")


def context_table(folder):
    """{context number: topic name} from #IVB and #STRINGS as the file has them."""
    with open(os.path.join(folder, "#IVB"), "rb") as f:
        ivb = f.read()
    with open(os.path.join(folder, "#STRINGS"), "rb") as f:
        strings = f.read()
    (length,) = struct.unpack_from("<I", ivb, 0)
    assert length == len(ivb) - 4 and length % 8 == 0, "#IVB: longitud no válida"
    table = {}
    for at in range(4, 4 + length, 8):
        number, offset = struct.unpack_from("<II", ivb, at)
        end = strings.index(b"\0", offset)
        table[number] = strings[offset:end].decode("utf-8")
    return table


class CompiledHelp(unittest.TestCase):
    chm = None

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="thp-chm-")
        run = subprocess.run(["extract_chmLib", cls.chm, cls.folder], capture_output=True,
                             text=True)
        if run.returncode != 0:
            raise RuntimeError(f"extract_chmLib: {run.stdout}{run.stderr}")
        cls.files = set()
        for directory, _, names in os.walk(cls.folder):
            for name in names:
                path = os.path.relpath(os.path.join(directory, name), cls.folder)
                cls.files.add(path.replace(os.sep, "/"))
        cls.pages = {name: read_page(os.path.join(cls.folder, name))
                     for name in cls.files if name.endswith((".html", ".hhc", ".hhk"))}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_context_3_names_the_dialogs_topic_inside_the_file(self):
        table = context_table(self.folder)
        self.assertIn(DIALOG_CONTEXT, table)
        for number, topic in table.items():
            inside = topic.lstrip("/")
            self.assertIn(inside, self.files, f"context {number}: {topic} is not in the file")
        page = self.pages[table[DIALOG_CONTEXT].lstrip("/")]
        self.assertIn("diálogo", page.title)
        self.assertIn("Exportar e importar datos entre Horvalen y PLADUNA", page.text)

    def test_every_link_and_picture_is_inside_the_file(self):
        for name in ("indice.hhc", "indice.hhk", "inicio.html", "mensajes.html"):
            self.assertIn(name, self.files)
        broken = []
        for name, page in sorted(self.pages.items()):
            base = os.path.dirname(name)
            for link in page.links:
                if link.lower().startswith(EXTERNAL):
                    continue
                target, _, anchor = urllib.parse.unquote(link).partition("#")
                target = os.path.normpath(os.path.join(base, target)).replace(os.sep, "/") \
                    if target else name
                if target not in self.files:
                    broken.append(f"{name}: {link} (no such file)")
                elif anchor and anchor not in self.pages[target].ids:
                    broken.append(f"{name}: {link} (no such anchor)")
        self.assertEqual(broken, [])

    def test_the_index_finds_every_message_by_its_text_and_its_words(self):
        names = set(self.pages["indice.hhk"].names)
        messages = self.pages["mensajes.html"].messages
        self.assertGreater(len(messages), 50)
        for ident, text in messages:
            self.assertIn(text, names)
        for word in ("tabla", "uso", "dañada", "solución", "bloquear"):
            self.assertIn(word, names, "a word of a message is a keyword")

    def test_every_page_is_reachable_from_the_contents(self):
        contents = {link.partition("#")[0] for link in self.pages["indice.hhc"].links}
        topics = {name for name in self.files if name.endswith(".html")}
        self.assertEqual(topics - contents, set())


if __name__ == "__main__":
    if shutil.which("extract_chmLib") is None:
        print("SKIPPED: extract_chmLib (Debian libchm-bin) is not installed")
        sys.exit(77)
    CompiledHelp.chm = os.path.abspath(sys.argv.pop(1))
    unittest.main()
