#!/usr/bin/env python3
"""Compiles the help file from its sources.

    build_help.py CHMCMD SOURCE_FOLDER WORK_FOLDER OUTPUT.chm

Copies the project, its pages, style sheet and pictures into WORK_FOLDER,
writes the index there (make_index.py), compiles with chmcmd there (it
resolves the project's names from the folder it runs in) and writes the
context table anew (chm_context_table.py). Any warning or error of chmcmd
fails the build: a missing page or picture is a fault of the help.
"""
import os
import shutil
import subprocess
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS)
import chm_context_table  # noqa: E402
import make_index  # noqa: E402

COPIED = (".hhp", ".hhc", ".html", ".css", ".png")


def to_code_page(source, target):
    """The contents as HTML Help reads them: in the code page of the help's
    language (Windows-1252), not UTF-8, which the pages are written in."""
    with open(source, encoding="utf-8") as f:
        text = f.read()
    with open(target, "w", encoding="cp1252", errors="xmlcharrefreplace", newline="\r\n") as f:
        f.write(text)


def main(argv):
    if len(argv) != 5:
        print("uso: build_help.py CHMCMD CARPETA_FUENTE CARPETA_DE_TRABAJO SALIDA.chm",
              file=sys.stderr)
        return 64
    chmcmd, source, work, output = argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    for directory, _, files in os.walk(source):
        relative = os.path.relpath(directory, source)
        if relative.split(os.sep)[0] in ("tools", "tests"):
            continue
        for name in files:
            if name.endswith(COPIED):
                os.makedirs(os.path.join(work, relative), exist_ok=True)
                target = os.path.join(work, relative, name)
                if name.endswith(".hhc"):
                    to_code_page(os.path.join(directory, name), target)
                else:
                    shutil.copy(os.path.join(directory, name), target)
    if make_index.main(["make_index.py", work, os.path.join(work, "indice.hhk")]) != 0:
        return 1
    run = subprocess.run([chmcmd, "--verbosity", "1", "PLADUNA.hhp"], cwd=work,
                         capture_output=True, encoding="utf-8", errors="replace")
    log = run.stdout + run.stderr
    with open(os.path.join(work, "chmcmd.log"), "w", encoding="utf-8") as f:
        f.write(log)
    problems = [line for line in log.splitlines()
                if line.startswith(("Error", "Warning")) or "corrupt" in line]
    compiled = os.path.join(work, "PLADUNA.chm")
    if run.returncode != 0 or problems or not os.path.exists(compiled):
        print("\n".join(line for line in log.splitlines() if not line.startswith("Note:")),
              file=sys.stderr)
        print("chmcmd no ha compilado la ayuda sin avisos", file=sys.stderr)
        return 1
    if chm_context_table.main(["chm_context_table.py", os.path.join(work, "PLADUNA.hhp"),
                               compiled]) != 0:
        return 1
    shutil.copy(compiled, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
