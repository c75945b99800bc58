"""The help's pages as text: what the index is made from and what the tests
read. Shared by make_index.py and the help's tests."""
import html.parser
import re

BLOCKS = {"p", "li", "dt", "dd", "tr", "td", "th", "h1", "h2", "h3", "pre", "br", "div", "table",
          "ul", "ol", "dl", "caption"}


def normalized(text):
    """Whitespace runs (line ends included) as one space, trimmed."""
    return re.sub(r"\s+", " ", text).strip()


class Page(html.parser.HTMLParser):
    """A page's title, keywords, visible text, links and messages."""

    def __init__(self, source):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.keywords = []
        self.links = []  # every href, src and sitemap Local, as written
        self.names = []  # every sitemap Name: the contents' and the index's entries
        self.messages = []  # (id, text with placeholders as "…") of <dt class="mensaje">
        self.ids = []
        self._text = []
        self._in_title = False
        self._message = None  # [id, parts] while inside a message
        self._in_var = False
        self.feed(source)
        self.close()
        self.text = normalized("".join(self._text))

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "title":
            self._in_title = True
        if tag == "meta" and attrs.get("name", "").lower() == "keywords":
            self.keywords += [k.strip() for k in attrs.get("content", "").split(";") if k.strip()]
        if tag == "param" and attrs.get("name", "").lower() == "local":
            self.links.append(attrs.get("value", ""))
        if tag == "param" and attrs.get("name", "").lower() == "name":
            self.names.append(attrs.get("value", ""))
        for name in ("href", "src"):
            if attrs.get(name):
                self.links.append(attrs[name])
        if attrs.get("id"):
            self.ids.append(attrs["id"])
        if tag == "dt" and "mensaje" in attrs.get("class", "").split():
            self._message = [attrs.get("id", ""), []]
        if tag == "var":
            self._in_var = True
            if self._message:
                self._message[1].append("…")
        if tag in BLOCKS:
            self._space()

    def _space(self):
        self._text.append(" ")
        if self._message:
            self._message[1].append(" ")

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        if tag == "var":
            self._in_var = False
        if tag == "dt" and self._message:
            self.messages.append((self._message[0], normalized("".join(self._message[1]))))
            self._message = None
        if tag in BLOCKS:
            self._space()

    def handle_data(self, data):
        if self._in_title:
            self.title += data
            return
        self._text.append(data)
        if self._message and not self._in_var:
            self._message[1].append(data)


def read_page(path):
    """A page (UTF-8), or the contents or the index as compiled (Windows-1252)."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        return Page(data.decode("utf-8"))
    except UnicodeDecodeError:
        return Page(data.decode("cp1252"))
