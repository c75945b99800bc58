#!/usr/bin/env python3
"""Every text the program can show is explained in the help.

    messages_test.py SOURCE_ROOT

The texts are read from the code (source_texts.py). Each must appear, as the
user sees it, in the messages topic (help/mensajes.html), unless the tables
below say it belongs to another topic or is never shown. A new message fails
this test until the help explains it: add to help/mensajes.html

    <dt class="mensaje" id="a-short-id">The text, with <var>ruta</var> where the
    code puts a value</dt>
    <dd>What it means and what to do.</dd>

and the index of the help finds it by its words on the next build.
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import source_texts  # noqa: E402
from helptext import normalized, read_page  # noqa: E402

MESSAGES = "mensajes.html"

# Texts shown elsewhere than the messages topic: by the source file that holds
# them, or by how the text starts.
SHOWN_IN = {
    "app/flow/layout.cpp": "dialogo.html",  # the dialog's captions and accessible names
    "app/flow/layout.hpp": "dialogo.html",
    "app/flow/run_report.cpp": "informe.html",  # the report's headings
    "Uso: transhorval": "transhorval.html",  # transhorval --help
    "(si algo falla, envíe este archivo": "transhorval.html",
    "app/cli/table_view.cpp": "transhorval.html",  # transhorval show
    "app/flow/run_log.cpp": "registro.html",  # the run log's entries
    "(a mano)": "registro.html",
    "Archivo XML": "exportar.html",  # the file dialog's title
    "Mostrar detalles": "informe.html",
    "Ocultar detalles": "informe.html",
    # the report's notices
    "escrita con el código": "informe.html",
    "escrito con el código": "informe.html",
    "omitida:": "informe.html",
    "' ya están en ASIGNOMT": "informe.html",
    "identificador de más de": "informe.html",
    "guarda solo '": "informe.html",
    "', y así volverá": "informe.html",
    "identificador con caracteres que Windows-1252": "informe.html",
    "guarda '": "informe.html",
    "sin registro:": "informe.html",
    "día de la semana fuera de 1 a 7": "informe.html",
    "escrita sin": "informe.html",
    "sin entrada:": "informe.html",
    "entrada sin": "informe.html",
}

# Texts of the code that no one reads: why.
NOT_SHOWN = {
    "MS Sans Serif": "a font",
    "MS Shell Dlg": "a font",
    "Liberation Sans": "a font",
    "Huge input": "part of a libxml2 message, matched to give its Spanish reason",
    "too long": "part of a libxml2 message, matched to give its Spanish reason",
    '<?xml version="': "written into the result document",
    '" encoding="': "written into the result document",
}


def starts(text, key):
    return not key.endswith((".cpp", ".hpp")) and text.startswith(key)


class MessagesInTheHelp(unittest.TestCase):
    root = None

    @classmethod
    def setUpClass(cls):
        cls.texts = source_texts.shown_texts(cls.root)
        help_folder = os.path.join(cls.root, "help")
        cls.pages = {name: normalized(read_page(os.path.join(help_folder, name)).text)
                     for name in os.listdir(help_folder) if name.endswith(".html")}

    def topic_of(self, text, files):
        for key, page in SHOWN_IN.items():
            if starts(text, key) or key in files:
                return page
        return MESSAGES

    def test_every_shown_text_is_in_its_topic(self):
        self.assertGreater(len(self.texts), 50, "the texts of the code were not found")
        missing = []
        for text, files in sorted(self.texts.items()):
            if any(starts(text, key) for key in NOT_SHOWN):
                continue
            page = self.topic_of(text, files)
            if text not in self.pages[page]:
                missing.append(f"  help/{page}: «{text}» ({', '.join(sorted(set(files)))})")
        self.assertEqual(missing, [], "\nTexts the program shows that the help does not "
                         "explain:\n" + "\n".join(missing))

    def test_every_exception_still_names_a_text_of_the_code(self):
        files = {f for found in self.texts.values() for f in found}
        stale = [key for key in list(SHOWN_IN) + list(NOT_SHOWN)
                 if key not in files and not any(starts(t, key) for t in self.texts)]
        self.assertEqual(stale, [], "entries of messages_test.py that match nothing any more")

    def test_the_extraction_joins_and_cuts_literals_as_shown(self):
        # Adjacent literals join; placeholders cut; internal faults are left out.
        source = ('throw Error("No existe la ventana " + hex(w) +\n'
                  '  " (hexadecimal) indicada en la línea de comandos; el diálogo se abre como "\n'
                  '  "ventana independiente.");\n'
                  'QStringLiteral("No se puede abrir la ayuda \\"%1\\": no hay visor");\n'
                  'throw std::logic_error("ResultDocumentWriter: el documento ya se guardó");\n'
                  'const wchar_t* k = L"Mostrar detalles\\u2026";\n')
        texts = [t for t, internal in source_texts._literals(source) if not internal]
        self.assertIn(" (hexadecimal) indicada en la línea de comandos; el diálogo se abre como "
                      "ventana independiente.", texts)
        self.assertIn("Mostrar detalles…", texts)
        self.assertNotIn("ResultDocumentWriter: el documento ya se guardó", texts)
        pieces = [p for t in texts for p in source_texts._PLACEHOLDER.split(t)]
        self.assertIn('": no hay visor', pieces)


if __name__ == "__main__":
    MessagesInTheHelp.root = os.path.abspath(sys.argv.pop(1))
    unittest.main()
