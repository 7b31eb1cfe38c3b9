#!/usr/bin/env python3
"""Lists the longest functions of our code, and fails when one is longer
than the limit.

A function's length is its lines from the first of its signature to its
closing brace. The sources are read as text (comments, strings and
preprocessor lines left out) with a brace count: enough for our own code's
style, which clang-format keeps. Tests, benchmarks and fuzz targets are not
measured. Without folders every C++ file git tracks is read: the engine,
the mathematics, the host link, the game, the program, the tools and the
test programs' helpers, and any folder added later.

  tools/function-lengths.py [--limit 120] [--top 10] [DIR...]   (default: the whole tree)
"""

import argparse
import os
import re
import subprocess
import sys

SKIP = re.compile(r"_(test|bench|fuzz)\.cpp$|_test_support\.h$")
SCOPE = re.compile(r"\b(namespace|class|struct|union|enum)\b")


def blank_out(text):
    """The text with comments, strings, character literals and preprocessor
    lines replaced by spaces, newlines kept."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            while i < n and text[i] != "\n":
                # A continued preprocessor line goes on after the backslash.
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                close = ")" + m.group(1) + '"'
                end = text.find(close, i)
                end = n if end < 0 else end + len(close)
                out.append(re.sub(r"[^\n]", " ", text[i:end]))
                i = end
                continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (j + 1 - i))
            i = j + 1
            continue
        out.append(c)
        if c == "\n":
            at_line_start = True
        elif not c.isspace():
            at_line_start = False
        i += 1
    return "".join(out)


def functions(path):
    """(name, first line, length) of every function defined in a file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_out(f.read())
    found = []
    stack = []  # (kind, name, first line)
    boundary = 0  # where the text before the next brace at this level starts
    line = 1
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c == "{":
            head = text[boundary:i].strip()
            kind, name = "other", ""
            if stack and stack[-1][0] in ("fn", "other"):
                pass  # a block or an initialiser inside a function or a value
            elif "(" not in head and (SCOPE.search(head) or head.startswith("extern")):
                kind = "scope"
            elif ")" in head and "=" not in head.split("(")[0]:
                kind = "fn"
                m = re.search(r"(operator\s*\S+?|[A-Za-z_~][\w:~]*)\s*$", head.split("(")[0])
                name = m.group(1) if m else "?"
            first = line - text[boundary:i].lstrip().count("\n")
            stack.append((kind, name, first))
            boundary = i + 1
        elif c == "}":
            if stack:
                kind, name, first = stack.pop()
                if kind == "fn":
                    found.append((name, first, line - first + 1))
            boundary = i + 1
        elif c == ";":
            boundary = i + 1
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dirs", nargs="*")
    parser.add_argument("--limit", type=int, default=120)
    parser.add_argument("--top", type=int, default=10)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    dirs = [d.rstrip("/") + "/" for d in args.dirs] or [""]
    listed = subprocess.run(["git", "ls-files", "--", *[d + "*.cpp" for d in dirs], *[d + "*.h" for d in dirs]],
                            cwd=root, capture_output=True, text=True, check=True).stdout.split()
    every = []
    for path in listed:
        if SKIP.search(path):
            continue
        every += [(length, path, first, name) for name, first, length in functions(os.path.join(root, path))]
    every.sort(reverse=True)
    for length, path, first, name in every[:args.top]:
        print(f"{length:5d}  {path}:{first}  {name}")
    over = [f for f in every if f[0] > args.limit]
    if over:
        print(f"function lengths: {len(over)} function(s) over {args.limit} lines")
        return 1
    print(f"function lengths: {len(every)} functions, none over {args.limit} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
