#!/usr/bin/env python3
"""Lists the program's functions longer than a limit (80 lines unless told), longest first.

A brace counter over the sources, comments and literals left out: a function's length runs from
the first line of its signature to its closing brace. Lambdas and local classes count within the
function that holds them. The tests, benchmarks and fuzzers are not the program.

    scripts/long_functions.py [LIMIT] [FOLDER]
"""
import os
import re
import sys

SKIPPED = {"build", "tests", "bench", "fuzz", ".git", "docs", "packaging", "man", "scripts"}
SCOPE = re.compile(r"\b(namespace|class|struct|union|enum)\b[^()]*$|^\s*extern\s*$")
INIT_LIST = re.compile(r"\)\s*(?:const\s*)?(?:noexcept\s*)?:(?!:)")


def stripped(text):
    """The text with comments, string and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            k = text.find("(", i)
            delimiter = text[i + 2:k]
            j = text.find(")" + delimiter + '"', k)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isdigit())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c + "\n" * text.count("\n", i, j))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(header, classes):
    depth = 0
    for k, ch in enumerate(header):
        if ch in "<":
            depth += 1
        elif ch in ">":
            depth -= 1
        elif ch == "(" and depth <= 0:
            m = re.search(r"([~\w:]+(?:operator\s*\S+?)?)\s*$", header[:k])
            if not m:
                return None
            name = m.group(1)
            if classes and "::" not in name:
                name = "::".join(classes) + "::" + name
            return name
    return None


def functions(path):
    text = stripped(open(path, encoding="utf-8", errors="replace").read())
    stack = []  # ("scope", class name or None) | ("function", name, first line) | ("block",)
    header_start = 0
    line = 1
    found = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\n":
            line += 1
        elif c == "{":
            inside_function = any(s[0] in ("function", "block") for s in stack)
            header = text[header_start:i]
            if inside_function:
                stack.append(("block",))
            elif INIT_LIST.search(header) and re.search(r"[,:]\s*[\w:]+\s*$", header):
                stack.append(("member-init",))  # m_value{…} in a constructor's list
            elif SCOPE.search(header.strip().split("(")[0] + " ") and "(" not in header:
                m = re.search(r"\b(?:class|struct|union)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^{]*)?$",
                              header.strip())
                stack.append(("scope", m.group(1) if m else None))
                header_start = i + 1
            elif ")" in header and not re.search(r"=\s*[^=]*$", header.split("(")[0]):
                first = line - header.lstrip().count("\n")
                classes = [s[1] for s in stack if s[0] == "scope" and s[1]]
                stack.append(("function", function_name(header.strip(), classes), first))
            else:
                stack.append(("block",))
        elif c == "}":
            top = stack.pop() if stack else ("scope", None)
            if top[0] == "function":
                found.append((line - top[2] + 1, top[1], path, top[2]))
            if top[0] != "member-init" and not any(s[0] in ("function", "block") for s in stack):
                header_start = i + 1
        elif c == ";" and not any(s[0] in ("function", "block", "member-init") for s in stack):
            header_start = i + 1
        elif c == ":" and not any(s[0] in ("function", "block") for s in stack):
            # "public:" and the like end a header too.
            if re.search(r"\b(public|private|protected|signals|slots|Q_SLOTS|Q_SIGNALS)\s*$",
                         text[header_start:i]):
                header_start = i + 1
        elif c == "#" and text[header_start:i].strip() == "":
            j = text.find("\n", i)
            header_start = j if j >= 0 else len(text)
        i += 1
    return found


def main():
    limit = int(sys.argv[1]) if len(sys.argv) > 1 else 80
    root = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..")
    every = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith("."))
        for f in sorted(files):
            if f.endswith((".cpp", ".h")):
                every += functions(os.path.join(folder, f))
    for length, name, path, first in sorted(every, key=lambda x: -x[0]):
        if length > limit:
            print(f"{length:5d}  {name}  {os.path.relpath(path, root)}:{first}")


if __name__ == "__main__":
    main()
