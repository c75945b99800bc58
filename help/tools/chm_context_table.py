#!/usr/bin/env python3
"""Writes the context table of a compiled help file anew, from its project.

    chm_context_table.py PROJECT.hhp FILE.chm

chmcmd (Free Pascal 3.2.2) stores the topic of each [ALIAS] entry in the
context table (#IVB, whose names are in #STRINGS) as an absolute path of the
machine that compiled it, so HtmlHelp's HH_HELP_CONTEXT finds no page on the
school's PC. This step puts in their place a table whose names are the
topics as [ALIAS] gives them, paths inside the file. #IVB and #STRINGS are
compressed with everything else (LZX), so the new ones are appended to the
uncompressed section 0 and their directory entries point there; the old bytes
stay, unreferenced, inside the compressed section.

Nothing else in the file may use #STRINGS (a binary index or table of
contents, full-text search, window definitions): the project must keep
"Binary Index=No", and the step fails when one of those is present.
"""
import configparser
import re
import struct
import sys

# Internal files that point into #STRINGS besides #IVB.
USERS_OF_STRINGS = ("/#TOPICS", "/#URLSTR", "/#URLTBL", "/#WINDOWS", "/#IDXHDR", "/#TOCIDX",
                    "/$WWKeywordLinks/", "/$WWAssociativeLinks/")


class Failure(Exception):
    pass


def read_encint(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def encint(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def context_table(project):
    """(context number, topic) for every [MAP] name that [ALIAS] gives a topic."""
    parser = configparser.ConfigParser(delimiters=("=",), comment_prefixes=(";",),
                                       interpolation=None, strict=False, allow_no_value=True)
    parser.optionxform = str
    with open(project, encoding="utf-8") as f:
        parser.read_file(f)
    aliases = {name.strip(): topic.strip() for name, topic in parser.items("ALIAS")}
    table = []
    for line, _ in parser.items("MAP"):
        match = re.fullmatch(r"#define\s+(\S+)\s+(\d+)", line.strip())
        if not match:
            raise Failure(f"{project}: línea de [MAP] no válida: {line}")
        name, number = match.group(1), int(match.group(2))
        if name not in aliases:
            raise Failure(f"{project}: {name} está en [MAP] pero no en [ALIAS]")
        table.append((number, aliases[name].replace("\\", "/")))
    if not table:
        raise Failure(f"{project}: no hay contextos en [MAP]")
    return table


def strings_and_ivb(table):
    strings = bytearray(b"\0")
    pairs = bytearray()
    for number, topic in table:
        pairs += struct.pack("<II", number, len(strings))
        strings += topic.encode("utf-8") + b"\0"
    return bytes(strings), struct.pack("<I", len(pairs)) + bytes(pairs)


class Chunk:
    """A PMGL listing chunk of the directory, its entries decoded."""

    HEADER = 0x14

    def __init__(self, data, density):
        self.data = data
        self.density = density
        self.entries = []  # [name, section, offset, length]
        count = struct.unpack_from("<H", data, len(data) - 2)[0]
        pos = self.HEADER
        for _ in range(count):
            length, pos = read_encint(data, pos)
            name = data[pos:pos + length].decode("utf-8")
            pos += length
            section, pos = read_encint(data, pos)
            offset, pos = read_encint(data, pos)
            size, pos = read_encint(data, pos)
            self.entries.append([name, section, offset, size])

    def encode(self):
        """The chunk as chmcmd writes one: entries, then from the chunk's end
        the entry count and one quickref offset (from the end of the header)
        for every (1 + 2^density)th entry."""
        size = len(self.data)
        every = 1 + (1 << self.density)
        body = bytearray()
        quickref = []
        for i, (name, section, offset, length) in enumerate(self.entries, start=1):
            raw = name.encode("utf-8")
            entry = encint(len(raw)) + raw + encint(section) + encint(offset) + encint(length)
            if i % every == 0:
                quickref.append(len(body))
            body += entry
        used = self.HEADER + len(body)
        if used + 2 * (len(quickref) + 1) > size:
            raise Failure("el directorio del archivo de ayuda no tiene sitio para el cambio")
        out = bytearray(size)
        out[:self.HEADER] = self.data[:self.HEADER]
        struct.pack_into("<I", out, 4, size - used)  # free space and quickref area
        out[self.HEADER:used] = body
        for k, offset in enumerate(quickref, start=1):
            struct.pack_into("<H", out, size - 2 - 2 * k, offset)
        struct.pack_into("<H", out, size - 2, len(self.entries))
        return bytes(out)


def rewrite(chm, table):
    data = bytearray(chm)
    if data[:4] != b"ITSF" or struct.unpack_from("<i", data, 4)[0] != 3:
        raise Failure("no es un archivo de ayuda HTML (ITSF versión 3)")
    header0, _, directory, _, content = struct.unpack_from("<QQQQQ", data, 0x38)
    if data[directory:directory + 4] != b"ITSP":
        raise Failure("directorio no válido")
    chunk_size, density = struct.unpack_from("<Ii", data, directory + 0x10)
    first, last = struct.unpack_from("<ii", data, directory + 0x20)
    chunks_at = directory + struct.unpack_from("<i", data, directory + 8)[0]

    listing = []  # (position in the file, Chunk)
    index = first
    while index != -1:
        at = chunks_at + index * chunk_size
        if data[at:at + 4] != b"PMGL":
            raise Failure("bloque de directorio no válido")
        listing.append((at, Chunk(bytes(data[at:at + chunk_size]), density)))
        index = -1 if index == last else struct.unpack_from("<i", data, at + 0x10)[0]

    names = [entry[0] for _, chunk in listing for entry in chunk.entries]
    for user in USERS_OF_STRINGS:
        if any(name.startswith(user) for name in names):
            raise Failure(f"el archivo tiene {user}, que usa #STRINGS: compile con Binary Index=No "
                          "y sin búsqueda de texto completo ni [WINDOWS]")

    # A chunk re-encoded unchanged must give back its bytes: the format is
    # understood as chmcmd writes it.
    for at, chunk in listing:
        if chunk.encode() != chunk.data:
            raise Failure("el directorio no tiene la forma que escribe chmcmd")

    strings, ivb = strings_and_ivb(table)
    end = len(data) - content  # section 0 runs to the end of the file
    new = {"/#STRINGS": (end, strings), "/#IVB": (end + len(strings), ivb)}
    found = set()
    for at, chunk in listing:
        changed = False
        for entry in chunk.entries:
            if entry[0] in new:
                offset, payload = new[entry[0]]
                entry[1:] = [0, offset, len(payload)]
                found.add(entry[0])
                changed = True
        if changed:
            data[at:at + chunk_size] = chunk.encode()
    if found != set(new):
        raise Failure("el archivo no tiene tabla de contextos (#IVB, #STRINGS): "
                      "falta [ALIAS] o [MAP] en el proyecto")
    data += strings + ivb
    struct.pack_into("<Q", data, header0 + 8, len(data))
    return bytes(data)


def main(argv):
    if len(argv) != 3:
        print("uso: chm_context_table.py PROYECTO.hhp ARCHIVO.chm", file=sys.stderr)
        return 64
    try:
        table = context_table(argv[1])
        with open(argv[2], "rb") as f:
            chm = f.read()
        fixed = rewrite(chm, table)
    except (Failure, OSError, configparser.Error) as error:
        print(f"{argv[2]}: {error}", file=sys.stderr)
        return 1
    with open(argv[2], "wb") as f:
        f.write(fixed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
