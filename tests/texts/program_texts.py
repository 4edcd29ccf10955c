#!/usr/bin/env python3
"""Lists the English texts of the program and checks language files for them.

The texts are collected from the sources under src/:

* every string literal passed to a translating call: Translate, Tr, T, tr, and
  every function of the same source pair (x.hpp / x.cpp) that takes a
  parameter named `english` (helpers such as Show, Warn, Caption);
* where such a call passes something other than a literal, the argument's
  names are looked up: a constant or array initialised with literals gives
  its literals, a parameter named `english` is the helper's own pass-through;
* any other argument (a field of a table row, a value computed elsewhere) must
  be listed in indirect_texts.txt beside this script, naming the table and
  the field its texts come from. An argument that is neither resolved nor
  listed fails the check, so a new way of passing texts cannot slip by.

Usage:
  program_texts.py SRC_DIR --list
  program_texts.py SRC_DIR --check FILE...   (UTF-8 short-text files)
Exit status: 0 complete, 1 texts missing or unresolved calls, 2 usage or file
error.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BASE_FUNCTIONS = {"Translate", "Tr", "T", "tr"}
# Tools with their own English-only output are not part of the interface.
SKIPPED_DIRS = ("app/tools",)


def tokenize(text):
    """Tokens of C++ source: ('s', value) for a literal (adjacent literals
    joined, escapes decoded), ('i', name), ('p', punctuation)."""
    tokens = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in " \t\r\n":
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == "#":
            # A preprocessor line (an #include's <...> is no literal).
            line_start = text.rfind("\n", 0, i) + 1
            if text[line_start:i].strip() == "":
                j = text.find("\n", i)
                while j > 0 and text[j - 1] == "\\":
                    j = text.find("\n", j + 1)
                i = n if j < 0 else j
            else:
                tokens.append(("p", c))
                i += 1
        elif c == '"' or (c == "R" and text.startswith('R"', i)):
            if c == "R":
                m = re.match(r'R"([^(]*)\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i)
                value = text[i + len(m.group(0)):end]
                i = end + len(m.group(1)) + 2
            else:
                j = i + 1
                out = []
                while text[j] != '"':
                    if text[j] == "\\":
                        e = text[j + 1]
                        out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(e, e))
                        j += 2
                    else:
                        out.append(text[j])
                        j += 1
                value = "".join(out)
                i = j + 1
            if tokens and tokens[-1][0] == "s":
                tokens[-1] = ("s", tokens[-1][1] + value)
            else:
                tokens.append(("s", value))
        elif c == "'":
            j = i + 1
            while text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            tokens.append(("p", "chr"))
            i = j + 1
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            word = text[i:j]
            # Literal prefixes (u8"...", L"...").
            if word in ("u8", "L", "u", "U") and j < n and text[j] == '"':
                i = j
                continue
            tokens.append(("i", word))
            i = j
        elif c.isdigit():
            j = i
            while j < n and (text[j].isalnum() or text[j] in "._'"):
                j += 1
            tokens.append(("p", "num"))
            i = j
        else:
            two = text[i:i + 2]
            if two in ("->", "::", "&&", "||", "==", "!=", "<=", ">="):
                tokens.append(("p", two))
                i += 2
            else:
                tokens.append(("p", c))
                i += 1
    return tokens


def split_args(tokens, start):
    """The top-level arguments of the call whose "(" is at `start`, and the
    index after its ")"."""
    depth = 0
    args, cur = [], []
    i = start
    while i < len(tokens):
        kind, v = tokens[i]
        if kind == "p" and v in "([{":
            depth += 1
            if depth > 1:
                cur.append(tokens[i])
        elif kind == "p" and v in ")]}":
            depth -= 1
            if depth == 0:
                if cur:
                    args.append(cur)
                return args, i + 1
            cur.append(tokens[i])
        elif kind == "p" and v == "," and depth == 1:
            args.append(cur)
            cur = []
        else:
            cur.append(tokens[i])
        i += 1
    return args, i


def stem(path):
    return os.path.splitext(path)[0]


class Sources:
    def __init__(self, src_dir):
        self.src_dir = src_dir
        self.files = {}
        self.includes = {}
        for root, _, names in os.walk(src_dir):
            rel_root = os.path.relpath(root, src_dir)
            if any(rel_root == d or rel_root.startswith(d + os.sep) for d in SKIPPED_DIRS):
                continue
            for name in sorted(names):
                if name.endswith((".cpp", ".hpp")):
                    path = os.path.join(root, name)
                    with open(path, encoding="utf-8") as f:
                        text = f.read()
                    rel = os.path.relpath(path, src_dir)
                    self.files[rel] = tokenize(text)
                    # The helpers of the headers a file includes are its too.
                    self.includes[rel] = re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M)
        self.header_helpers = {}  # per file: the helpers it declares itself
        self.helpers = self._helpers()
        self.constants = self._constants()

    def _helpers(self):
        """Functions with a parameter named `english` (and its place), per
        source pair."""
        helpers = {}
        for path, toks in self.files.items():
            for i in range(1, len(toks) - 1):
                if (toks[i] == ("i", "english") and toks[i + 1][1] in (")", ",", "=") and
                        (toks[i - 1][0] == "i" or toks[i - 1][1] in ("&", "*"))):
                    # Walk back to the "(" that opens the parameter list.
                    depth, j = 0, i
                    while j > 0:
                        kind, v = toks[j]
                        if kind == "p" and v == ")":
                            depth += 1
                        elif kind == "p" and v == "(":
                            if depth == 0:
                                break
                            depth -= 1
                        j -= 1
                    name = None
                    if j > 0 and toks[j - 1][0] == "i":
                        name = toks[j - 1][1]
                    elif j > 0 and toks[j - 1] == ("p", "]"):
                        # A lambda given a name: `auto name = [...](... english ...)`.
                        k = j - 1
                        while k > 0 and toks[k] != ("p", "["):
                            k -= 1
                        if k > 1 and toks[k - 1] == ("p", "=") and toks[k - 2][0] == "i":
                            name = toks[k - 2][1]
                    if name is not None:
                        params, _ = split_args(toks, j)
                        index = next(k for k, a in enumerate(params) if ("i", "english") in a)
                        helpers.setdefault(stem(path), {})[name] = index
                        self.header_helpers.setdefault(path, {})[name] = index
        return helpers

    def _constants(self):
        """Names initialised with literals: `name = "..."`, `name[] = {...}`,
        `name = {...}`, `name{...}` -> (file, literals)."""
        constants = {}
        for path, toks in self.files.items():
            for i in range(len(toks) - 2):
                if toks[i][0] != "i":
                    continue
                j = i + 1
                if toks[j] == ("p", "["):
                    while j < len(toks) and toks[j] != ("p", "]"):
                        j += 1
                    j += 1
                if j >= len(toks):
                    continue
                if toks[j] == ("p", "="):
                    j += 1
                if toks[j][0] == "s" and toks[j + 1][1] in (";", ","):
                    constants.setdefault(toks[i][1], []).append((path, [toks[j][1]]))
                elif toks[j] == ("p", "{") and j > i + 1:
                    args, _ = split_args(toks, j)
                    lits = [a[0][1] for a in args if len(a) == 1 and a[0][0] == "s"]
                    if lits and len(lits) == len(args):
                        constants.setdefault(toks[i][1], []).append((path, lits))
        return constants

    def resolve(self, path, name):
        found = self.constants.get(name)
        if not found:
            return None
        same = [lits for p, lits in found if stem(p) == stem(path)]
        if same:
            return [t for lits in same for t in lits]
        # Elsewhere only the program's named constants (kName) count.
        if not re.match(r"k[A-Z]", name):
            return None
        return [t for _, lits in found for t in lits]

    def table_texts(self, path, table, field):
        """The texts of one field of every row of the table `table`."""
        toks = self.files[path]
        for i in range(len(toks) - 1):
            if toks[i] != ("i", table):
                continue
            j = i + 1
            while j < len(toks) and toks[j][1] not in ("{", ";", "("):
                j += 1
            if j >= len(toks) or toks[j] != ("p", "{"):
                continue
            rows, _ = split_args(toks, j)
            texts = []
            for row in rows:
                k = 0
                while k < len(row) and row[k][1] != "{":
                    k += 1
                if k == len(row):
                    continue
                fields, _ = split_args(row, k)
                chosen = None
                if field.startswith("."):
                    for f in fields:
                        if len(f) >= 3 and f[0] == ("p", ".") and f[1] == ("i", field[1:]):
                            chosen = f[3:]
                elif int(field) < len(fields):
                    chosen = fields[int(field)]
                if not chosen:
                    continue
                for kind, v in chosen:
                    if kind == "s":
                        texts.append(v)
                    elif kind == "i":
                        texts.extend(self.resolve(path, v) or [])
            return texts
        raise SystemExit(f"program_texts: table {table} not found in {path}")


    def function_texts(self, path, function):
        """The literals in the body of the function `function`."""
        toks = self.files[path]
        for i in range(len(toks) - 1):
            if toks[i] != ("i", function) or toks[i + 1] != ("p", "("):
                continue
            _, j = split_args(toks, i + 1)
            while j < len(toks) and toks[j][1] not in ("{", ";"):
                j += 1
            if j < len(toks) and toks[j] == ("p", "{"):
                body, _ = split_args(toks, j)
                return [v for part in body for k, v in part if k == "s"]
        raise SystemExit(f"program_texts: function {function} not found in {path}")


    def call_texts(self, path, function, index):
        """The literals passed to `function` at `index`, in `path` or (*)
        anywhere."""
        texts = []
        for p, toks in self.files.items():
            if path not in ("*", p):
                continue
            for i in range(len(toks) - 1):
                if toks[i] == ("i", function) and toks[i + 1] == ("p", "("):
                    args, _ = split_args(toks, i + 1)
                    if len(args) > index:
                        texts.extend(v for k, v in args[index] if k == "s")
        return texts

    def call_row_texts(self, path, function, index, field):
        """The literals of field `field` of each braced row of the list passed
        to `function` at `index` (`{{name, "text"}, ...}`)."""
        texts = []
        toks = self.files[path]
        for i in range(len(toks) - 1):
            if toks[i] == ("i", function) and toks[i + 1] == ("p", "("):
                args, _ = split_args(toks, i + 1)
                if len(args) <= index or not args[index] or args[index][0] != ("p", "{"):
                    continue
                rows, _ = split_args(args[index], 0)
                for row in rows:
                    if not row or row[0] != ("p", "{"):
                        continue
                    fields, _ = split_args(row, 0)
                    if field < len(fields):
                        texts.extend(v for k, v in fields[field] if k == "s")
        return texts

    def variable_texts(self, path, name):
        """The literals assigned to `name` in `path` ("name = ...;")."""
        toks = self.files[path]
        texts = []
        for i in range(len(toks) - 1):
            if toks[i] == ("i", name) and toks[i + 1] == ("p", "="):
                j = i + 2
                while j < len(toks) and toks[j] != ("p", ";"):
                    if toks[j][0] == "s":
                        texts.append(toks[j][1])
                    j += 1
        return texts


def expression_text(arg):
    return "".join(v if k != "s" else '"' + v + '"' for k, v in arg)


def collect(src_dir):
    s = Sources(src_dir)
    texts = set()
    unresolved = []
    for path, toks in s.files.items():
        functions = dict.fromkeys(BASE_FUNCTIONS, 0)
        functions["Tr"] = 1
        # The helpers declared in the headers the file (or its own header)
        # includes.
        for header in s.includes.get(path, []) + s.includes.get(stem(path) + ".hpp", []):
            functions.update(s.header_helpers.get(header, {}))
        functions.update(s.helpers.get(stem(path), {}))
        for i in range(len(toks) - 1):
            kind, v = toks[i]
            if kind != "i" or v not in functions or toks[i + 1] != ("p", "("):
                continue
            # Not the declaration or definition of the helper itself.
            if i > 0 and toks[i - 1][0] == "i" and toks[i - 1][1] not in ("return", "else"):
                continue
            if i > 1 and toks[i - 1] == ("p", "::") and toks[i - 2][0] == "i" and (
                    i < 3 or toks[i - 3][0] == "i" or toks[i - 3][1] in ("&", "*", ">")):
                continue
            args, _ = split_args(toks, i + 1)
            if not args:
                continue
            # Tr(texts, "...") takes the text second.
            arg = args[min(functions[v], len(args) - 1)]
            literals = [t for k, t in arg if k == "s"]
            names = [t for k, t in arg if k == "i"]
            texts.update(literals)
            if literals and all(n in ("std", "string", "string_view") for n in names):
                continue
            ok = bool(literals)
            for name in names:
                if name == "english":
                    ok = True
                    continue
                found = s.resolve(path, name)
                if found:
                    texts.update(found)
                    ok = True
            if not ok:
                unresolved.append((path, expression_text(arg)))
    # The listed indirect arguments and the tables their texts come from.
    listed = set()
    with open(os.path.join(HERE, "indirect_texts.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            left, _, right = line.partition("=>")
            path, expr = left.split(None, 1)
            listed.add((path, expr.strip()))
            for source in right.split("+"):
                parts = source.split()
                if len(parts) == 4 and parts[1] == "table":
                    texts.update(s.table_texts(parts[0], parts[2], parts[3]))
                elif len(parts) == 3 and parts[1] == "function":
                    texts.update(s.function_texts(parts[0], parts[2]))
                elif len(parts) == 3 and parts[1] == "constant":
                    texts.update(s.resolve(parts[0], parts[2]) or [])
                elif len(parts) == 4 and parts[1] == "calls":
                    texts.update(s.call_texts(parts[0], parts[2], int(parts[3])))
                elif len(parts) == 5 and parts[1] == "callrows":
                    texts.update(s.call_row_texts(parts[0], parts[2], int(parts[3]), int(parts[4])))
                elif len(parts) == 3 and parts[1] == "variable":
                    texts.update(s.variable_texts(parts[0], parts[2]))
                elif len(parts) == 2 and parts[1] == "literals":
                    texts.update(v for k, v in s.files[parts[0]] if k == "s")
                elif parts != ["-"]:
                    raise SystemExit(f"program_texts: cannot read indirect_texts.txt: {line}")
    missing_reasons = [u for u in unresolved if u not in listed]
    texts.discard("")
    return texts, missing_reasons


def read_short_texts(path):
    """Labels of a UTF-8 short-text file (the form in the source tree)."""
    labels = set()
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    body = False
    for line in lines:
        t = line.strip()
        if not body:
            body = t.upper() == "[_HEADER_END_]"
            continue
        if not t or t.startswith(";") or not t.startswith("["):
            continue
        label = t[1:t.index("]")] if "]" in t else t[1:]
        if label.strip().upper() == "_END_":
            break
        labels.add(label)
    return labels


def main(argv):
    if len(argv) < 3 or argv[2] not in ("--list", "--check"):
        print(__doc__, file=sys.stderr)
        return 2
    texts, unresolved = collect(argv[1])
    status = 0
    for path, expr in unresolved:
        print(f"{path}: texts passed as `{expr}` are not found; list their table in "
              "indirect_texts.txt", file=sys.stderr)
        status = 1
    # Texts of layout only (a blank, digits, punctuation) need no translation.
    texts = {t for t in texts if re.search(r"[A-Za-z]{2}", t)}
    # A label of a short-text file is one line: line breaks are written "\n".
    for t in sorted(t for t in texts if re.search(r"[\x00-\x1f]", t)):
        print(f"the text {t!r} holds a control character; write line breaks as \\n",
              file=sys.stderr)
        status = 1
    if argv[2] == "--list":
        for t in sorted(texts):
            print(t)
        return status
    for file in argv[3:]:
        try:
            labels = read_short_texts(file)
        except OSError as e:
            print(f"program_texts: {e}", file=sys.stderr)
            return 2
        lacking = sorted(texts - labels)
        for t in lacking:
            print(f"{os.path.basename(file)} lacks: [{t}]")
        if lacking:
            print(f"{os.path.basename(file)}: {len(lacking)} of {len(texts)} texts missing",
                  file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
