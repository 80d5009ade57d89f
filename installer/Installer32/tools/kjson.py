"""JSON text in the form the engine's writer gives it.

Members keep their insertion order; every level is indented by one TAB; lines end in CR LF
(the last one without); texts are written as they are, so they must hold no double quote and
no backslash. Integers are written as "%d" and floats as "%f" of their 32-bit value. Objects and
lists inside a list carry their position names ("00000", "00001", ...), which is what the
engine's reader gives them back.
"""
import re
import struct

BOOL, NUMBER, FLOAT, STRING = 0, 1, 3, 5

_NUMBER_START = re.compile(r"^[ \t\r\n\v\f]*[+-]?(\d|\.\d)")


def f32(value):
    """The value rounded to a 32-bit float, as the engine stores it."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def float_text(value):
    return "%f" % f32(value)


class Branch:
    def __init__(self, name="", is_list=False):
        self.name = name
        self.is_list = is_list
        self.members = []  # (key, text, type) or (key, Branch, None)

    # Object members
    def branch(self, name):
        child = Branch(name)
        self.members.append((name, child, None))
        return child

    def list(self, name):
        child = Branch(name, True)
        self.members.append((name, child, None))
        return child

    def string(self, key, text):
        if '"' in text or "\\" in text:
            raise ValueError(f"{key}: a text may hold no double quote and no backslash: {text!r}")
        if text == "null" or text in ("true", "false") or _NUMBER_START.match(text):
            raise ValueError(f"{key}: the reader would not take {text!r} back as a text")
        self.members.append((key, text, STRING))
        return self

    def int(self, key, value):
        self.members.append((key, "%d" % value, NUMBER))
        return self

    def float(self, key, value):
        self.members.append((key, float_text(value), FLOAT))
        return self

    def bool(self, key, value):
        self.members.append((key, "true" if value else "false", BOOL))
        return self

    # List items, named by position
    def _position(self):
        return "%05d" % len(self.members)

    def item_branch(self):
        return self.branch(self._position())

    def item_list(self, name=None):
        # A list inside a list keeps the name written before it.
        return self.list(name if name is not None else self._position())

    def item_string(self, text):
        return self.string(self._position(), text)

    def item_int(self, value):
        return self.int(self._position(), value)


def _write_branch(out, branch, top, depth):
    if not top:
        opener = "[" if branch.is_list else "{"
        out.append(opener if not branch.name else '"%s":%s' % (branch.name, opener))
        if not branch.is_list and branch.members:
            out.append("\r\n")
    indent = "\t" * depth
    separator = "," if branch.is_list else ",\r\n"
    for index, (key, value, kind) in enumerate(branch.members):
        if index:
            out.append(separator)
        if isinstance(value, Branch):
            out.append("\r\n" + indent if branch.is_list else indent)
            _write_branch(out, value, False, depth + 1)
        else:
            text = value if value == "null" or kind != STRING else '"%s"' % value
            out.append(text if branch.is_list else '%s"%s":%s' % (indent, key, text))
    if not top:
        if branch.is_list:
            out.append("]")
        else:
            if branch.members:
                out.append("\r\n" + "\t" * (depth - 1))
            out.append("}")


def dumps(root):
    """The document text of a root branch, as UTF-8 bytes."""
    out = ["[" if root.is_list else "{", "\r\n"]
    _write_branch(out, root, True, 1)
    out.append("\r\n" + ("]" if root.is_list else "}"))
    return "".join(out).encode("utf-8")


def write_if_changed(path, data):
    """Writes the file only when its bytes change, so that builds depending on it stay quiet."""
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as out:
        out.write(data)
