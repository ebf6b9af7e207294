#!/usr/bin/env python3
"""The sizes a reviewer checks: source files over 800 lines, classes over 60 member functions
(declared in their header, signals apart), functions over 80 lines, the lines of each folder, and
the window controller's functions and data members.

    scripts/code_sizes.py [ROOT]
"""
import os, re, sys
root = sys.argv[1] if len(sys.argv) > 1 else "."
skip = {'build', 'build-fuzz', 'build-noweb', 'build-asan', '.git', 'tests', 'bench', 'fuzz'}
files = []
for d, dirs, fs in os.walk(root):
    dirs[:] = [x for x in dirs if x not in skip and not x.startswith('build')]
    for f in fs:
        if f.endswith(('.cpp', '.h')):
            files.append(os.path.join(d, f))
def strip(src):
    src = re.sub(r'//[^\n]*', '', src)
    src = re.sub(r'/\*.*?\*/', '', src, flags=re.S)
    src = re.sub(r'"(\\.|[^"\\\n])*"', '""', src)
    src = re.sub(r"'(\\.|[^'\\\n])*'", "''", src)
    return src
big = []; classes = []; funcs = []
folders = {}
for p in files:
    rel = os.path.relpath(p, root)
    n = sum(1 for _ in open(p, errors='replace'))
    top = rel.split('/')[0] if '/' in rel else '.'
    folders[top] = folders.get(top, 0) + n
    if n > 800: big.append((n, rel))
    src = strip(open(p, errors='replace').read())
    if p.endswith('.h'):
        for m in re.finditer(r'\b(class|struct)\s+(UL\w+)\b[^;{]*\{', src):
            i = m.end(); depth = 1; body_start = i
            while i < len(src) and depth:
                if src[i] == '{': depth += 1
                elif src[i] == '}': depth -= 1
                i += 1
            body = src[body_start:i-1]
            # top-level of the class body only
            top_body = []; depth = 0
            for ch in body:
                if ch == '{': depth += 1; top_body.append(';' if depth == 1 else '')
                elif ch == '}': depth -= 1; continue
                elif depth == 0: top_body.append(ch)
            decls = ''.join(top_body).split(';')
            count = 0; in_signals = False; data = 0
            for dcl in decls:
                labels = re.findall(r'\b(public|private|protected|signals|Q_SIGNALS)\b(\s+(?:slots|Q_SLOTS))?\s*:', dcl)
                if labels:
                    in_signals = labels[-1][0] in ('signals', 'Q_SIGNALS')
                dcl = re.sub(r'\b(public|private|protected|signals|Q_SIGNALS|public slots|private slots|protected slots|public Q_SLOTS|private Q_SLOTS)\s*:', '', dcl).strip()
                if not dcl or dcl.startswith(('using', 'friend', 'typedef', 'enum', 'Q_OBJECT', 'Q_PROPERTY', 'static_assert')): continue
                if re.match(r'^(class|struct)\b', dcl): continue
                if '(' in dcl and not re.search(r'=\s*[^=(]*\(', dcl.split('(')[0] + '(') :
                    name = dcl.split('(')[0].split()[-1] if dcl.split('(')[0].split() else ''
                    if name in ('Q_DISABLE_COPY', 'Q_DECLARE_FLAGS', 'Q_ENUM', 'Q_INTERFACES', 'Q_DISABLE_COPY_MOVE'): continue
                    if not in_signals: count += 1
                elif not in_signals and not dcl.startswith(('static','constexpr')) and re.match(r'^[\w:<>,*&\s]+[\w\]]\s*(=.*)?$', dcl, re.S): data += 1
            if count > 60: classes.append((count, m.group(2), rel))
            if m.group(2) == 'ULProjectWindowController': print('CONTROLLER functions', count, 'data', data)
    # functions over 80 lines in .cpp: a brace at depth 0 following ')' ... naive
    if p.endswith('.cpp'):
        s = strip(open(p, errors='replace').read()).split('\n')
        stack = []; cand = None; name = ''
        for ln, line in enumerate(s):
            fn_depth = sum(1 for k in stack if k != 'ns')
            if fn_depth == 0:
                mm = re.match(r'^[\w:<>,*&\s~]*?(\b[\w:~]+)\s*\(', line)
                if mm and not line.strip().startswith(('struct', 'class', 'enum')):
                    name = mm.group(1); cand = ln
            for i, ch in enumerate(line):
                if ch == '{':
                    if re.match(r'^\s*(namespace\b|extern)', line):
                        stack.append('ns')
                    elif sum(1 for k in stack if k != 'ns') == 0:
                        stack.append(('fn', cand if name else None, name))
                    else:
                        stack.append('in')
                elif ch == '}' and stack:
                    k = stack.pop()
                    if isinstance(k, tuple):
                        _, st, nm = k
                        if st is not None and ln - st + 1 > 80 and nm:
                            funcs.append((ln - st + 1, nm, rel))
                        name = ''; cand = None
print('## files over 800 lines'); [print(f'{n:6} {r}') for n, r in sorted(big, reverse=True)]
print('## classes over 60 functions'); [print(f'{n:6} {c} ({r})') for n, c, r in sorted(classes, reverse=True)]
print('## functions over 80 lines'); [print(f'{n:6} {f} ({r})') for n, f, r in sorted(funcs, reverse=True)]
print('## folders (lines of .cpp/.h)'); [print(f'{n:6} {k}') for k, n in sorted(folders.items())]
