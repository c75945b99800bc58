"""The texts the program can show, read from where the code keeps them: every
string literal of the product's sources (base/, formats/, storage/, export/,
import/, app/; not their tests) that reads as words, adjacent literals joined
as the compiler joins them and cut at Qt's and printf's placeholders.
Literals given to std::logic_error and its kin are left out: they report a
fault of the program, which the user sees only as "Error interno"."""
import os
import re

SOURCE_FOLDERS = ("base", "formats", "storage", "export", "import", "app")

_TOKEN = re.compile(
    r"""//[^\n]*|/\*.*?\*/"""  # comments
    r"""|(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?P<raw>.*?)\)(?P=delim)\""""  # raw literals
    r"""|(?:u8|u|U|L)?"(?P<text>(?:\\.|[^"\\\n])*)\""""  # literals
    r"""|'(?:\\.|[^'\\\n])+'""",  # characters
    re.S)
_INTERNAL = re.compile(r"std::(?:logic_error|invalid_argument|out_of_range|length_error)\s*\(")
_PLACEHOLDER = re.compile(r"%\d+|%[sd]")
_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def unescape(text):
    def one(match):
        code = match.group(1)
        if code[0] in "uU":
            return chr(int(code[1:], 16))
        if code[0] == "x":
            return bytes([int(code[1:], 16)]).decode("cp1252")
        return _ESCAPES.get(code, code)

    return re.sub(r"\\(u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|x[0-9a-fA-F]{2}|.)", one, text)


def reads_as_words(text):
    """Two or more words, one in lower case: a phrase, not a name or a key."""
    text = text.strip()
    return " " in text and re.search(r"[a-záéíóúüñ]{2}", text) is not None


def _literals(source):
    """(literal, is internal) for each run of adjacent literals, in order."""
    runs = []  # [start, end, text]
    for match in _TOKEN.finditer(source):
        if match.group("text") is None and match.group("raw") is None:
            continue
        text = match.group("raw") if match.group("raw") is not None else unescape(
            match.group("text"))
        if runs and source[runs[-1][1]:match.start()].strip() == "":  # "a" "b" is "ab"
            runs[-1][1] = match.end()
            runs[-1][2] += text
        else:
            runs.append([match.start(), match.end(), text])
    internal = []
    blanked = _TOKEN.sub(lambda m: " " * len(m.group(0)), source)  # keeps positions
    for call in _INTERNAL.finditer(blanked):
        depth, end = 1, call.end()
        while depth and end < len(blanked):
            depth += {"(": 1, ")": -1}.get(blanked[end], 0)
            end += 1
        internal.append((call.end(), end))
    for start, end, text in runs:
        yield text, any(a <= start < b for a, b in internal)


def shown_texts(root):
    """{text piece: [where, …]} for every text the program can show."""
    found = {}
    for folder in SOURCE_FOLDERS:
        for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
            subdirectories[:] = sorted(d for d in subdirectories if d != "tests")
            for name in sorted(files):
                if not name.endswith((".cpp", ".hpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8") as f:
                    source = f.read()
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                for text, internal in _literals(source):
                    if internal:
                        continue
                    for piece in _PLACEHOLDER.split(text):
                        piece = re.sub(r"\s+", " ", piece).strip()
                        if reads_as_words(piece):
                            found.setdefault(piece, []).append(relative)
    return found
