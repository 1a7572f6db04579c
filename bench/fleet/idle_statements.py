#!/usr/bin/env python3
"""Counts the statements of a server log (log_statement = all, the prefix
'@@FL@@ PID TIME ') read from standard input, by their text: one line each,
the commonest first, with the number of backends that sent them."""
import collections
import re
import sys

entry = re.compile(r"^@@FL@@ (\d+) \S+ \S+ \S+ LOG:  (statement|execute [^:]*): (.*)$")
counts = collections.Counter()
backends = collections.defaultdict(set)
current = None
for line in sys.stdin:
    line = line.rstrip("\n")
    m = entry.match(line)
    if m:
        if current:
            counts[current[1]] += 1
            backends[current[1]].add(current[0])
        kind = m.group(2)
        text = m.group(3)
        if kind.startswith("execute"):
            text = "[prepared %s] %s" % (kind.split(" ", 1)[1], text)
        current = (m.group(1), text)
    elif line.startswith("@@FL@@"):
        if current:
            counts[current[1]] += 1
            backends[current[1]].add(current[0])
        current = None
    elif current and not line.startswith("\t") and line.strip():
        current = (current[0], current[1] + " " + line.strip())
if current:
    counts[current[1]] += 1
    backends[current[1]].add(current[0])
if not counts:
    print("  (none)")
for text, n in counts.most_common():
    short = re.sub(r"\s+", " ", text)
    if len(short) > 150:
        short = short[:147] + "..."
    print("  %4d x  (%d backend%s)  %s" % (n, len(backends[text]), "" if len(backends[text]) == 1 else "s", short))
