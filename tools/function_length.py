#!/usr/bin/env python3
"""Fails when a function in the given source folders runs over the line limit, naming it.

A function's length counts its lines from the one that opens its body to the one that closes
it. Usage: function_length.py [--limit N] FOLDER...
"""
import argparse
import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".h", ".cc", ".hpp")
# Bodies that hold functions rather than being one.
CONTAINER = re.compile(r"\b(namespace|class|struct|union|enum)\b[^;()]*$|\bextern\s*\"C\"\s*$")
NAME = re.compile(r"([A-Za-z_~][\w:<>~]*)\s*\([^()]*(\([^()]*\)[^()]*)*\)[^()]*$", re.S)


def strip(text):
    """The text with comments, string and character literals blanked, line breaks kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and text[i - 1] not in "uUL8":
                out.append(c)  # a digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def functions(text):
    """(name, first line, line count) of every function body in the text."""
    text = strip(text)
    text = re.sub(r"^[ \t]*#.*$", lambda m: " " * len(m.group(0)), text, flags=re.M)
    stack, start, found = [], 0, []  # stack: (kind, name, line)
    line = 1
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c == ";":
            start = i + 1
        elif c == "{":
            head = " ".join(text[start:i].split())
            if any(kind == "function" for kind, _, _ in stack):
                stack.append(("block", "", line))
            elif CONTAINER.search(head):
                stack.append(("container", "", line))
            else:
                m = NAME.search(head)
                if m and not head.endswith("="):
                    stack.append(("function", m.group(1), line))
                else:
                    stack.append(("block", "", line))
            start = i + 1
        elif c == "}":
            if stack:
                kind, name, first = stack.pop()
                if kind == "function":
                    found.append((name, first, line - first + 1))
            start = i + 1
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--limit", type=int, default=80)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    over = []
    for folder in args.folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for function, first, count in functions(f.read()):
                        if count > args.limit:
                            over.append(f"{path}:{first}: {function} has {count} lines (at most {args.limit})")
    for line in over:
        print(line)
    if over:
        print(f"{len(over)} function(s) over {args.limit} lines", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
