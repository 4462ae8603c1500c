#!/usr/bin/env python3
"""Checks that the include graph of a folder (default: host/) has no cycle.

A module is a header and its source together (foo.h + foo.cc); tests
(*_test.cc, gui_test.h) are left out. Only includes of the folder's own
files count. Prints each module with what it includes, then any cycle;
exits 1 when there is one.

    python3 scripts/include_cycles.py [FOLDER]
"""
import os
import re
import sys

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "host")
files = [f for f in os.listdir(folder) if f.endswith((".h", ".cc"))
         and not f.endswith("_test.cc") and f != "gui_test.h"]
modules = {os.path.splitext(f)[0] for f in files}
include = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)

graph = {m: set() for m in modules}
for f in files:
    me = os.path.splitext(f)[0]
    with open(os.path.join(folder, f)) as text:
        for name in include.findall(text.read()):
            other = os.path.splitext(os.path.basename(name))[0]
            if other in modules and other != me and os.path.exists(os.path.join(folder, name)):
                graph[me].add(other)

# Depth-first search; a grey module met again closes a cycle.
WHITE, GREY, BLACK = 0, 1, 2
colour = {m: WHITE for m in graph}
cycles = []

def visit(m, path):
    colour[m] = GREY
    path.append(m)
    for n in sorted(graph[m]):
        if colour[n] == GREY:
            cycles.append(path[path.index(n):] + [n])
        elif colour[n] == WHITE:
            visit(n, path)
    path.pop()
    colour[m] = BLACK

for m in sorted(graph):
    if colour[m] == WHITE:
        visit(m, [])

for m in sorted(graph):
    print("%-16s -> %s" % (m, " ".join(sorted(graph[m]))))
if cycles:
    for c in cycles:
        print("cycle: " + " -> ".join(c))
    sys.exit(1)
print("no cycle among %d modules" % len(graph))
