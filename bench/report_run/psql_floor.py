#!/usr/bin/env python3
"""The psql side of the report benchmark.

  psql_floor.py capture LOG OFFSET OUT
      Reads the server log from byte OFFSET (the bench server logs every
      statement of the report run, each entry led by "@@KB@@ <pid> "), keeps
      the statements one backend sent between "SELECT 'kalvo-bench-begin'"
      and "SELECT 'kalvo-bench-end'", puts each parameter in as a literal
      (the values the run sent, cast as the statement casts them) and writes
      them to OUT as a psql script.

  psql_floor.py capture-start LOG OFFSET OUT
      The same for a start: every statement of the first backend that logs
      one after OFFSET (session set-up included), up to the end marker.

  psql_floor.py session PORT DB USER RUNS SCRIPT
      One psql process, connected once, kept open: the script is fed to it
      through a pipe RUNS times, each run timed from the first byte written
      to the marker line psql echoes after the last statement. psql reads
      every row (printed to /dev/null). Prints the median in ms.

  psql_floor.py whole RUNS COMMAND...
      The whole process: exec to exit, median of RUNS in ms.
"""
import re
import statistics
import subprocess
import sys
import time

PREFIX = "@@KB@@ "
BEGIN = "SELECT 'kalvo-bench-begin'"
END = "SELECT 'kalvo-bench-end'"
MESSAGE = re.compile(r"^(\d+) (LOG|DETAIL):  (.*)$", re.S)
STATEMENT = re.compile(r"^(?:statement|execute [^:]*): (.*)$", re.S)
PARAMETER = re.compile(r"\$(\d+) = (NULL|'(?:[^']|'')*')")


def entries(text):
    """(pid, level, message) for each log entry, messages over several lines kept whole."""
    current = None
    for line in text.split("\n"):
        if line.startswith(PREFIX):
            if current:
                yield current
            m = MESSAGE.match(line[len(PREFIX):])
            current = [m.group(1), m.group(2), m.group(3)] if m else None
        elif current:
            current[2] += "\n" + line
    if current:
        yield current


def capture(log, offset, out, from_start=False):
    with open(log, "rb") as f:
        f.seek(int(offset))
        text = f.read().decode("utf-8", "replace")
    statements, pid, done = [], None, False
    for entry_pid, level, message in entries(text):
        if pid and entry_pid != pid:
            continue
        if level == "LOG":
            m = STATEMENT.match(message)
            if not m:
                continue
            sql = m.group(1).rstrip().rstrip(";")
            if pid is None:
                if sql == BEGIN or from_start:
                    pid = entry_pid
                if not from_start:
                    continue
            if sql == END:
                done = True
                break
            statements.append([sql, {}])
        elif level == "DETAIL" and pid and statements and message.startswith("parameters: "):
            statements[-1][1] = {int(n): v for n, v in PARAMETER.findall(message)}
    if not done or not statements:
        sys.exit("psql_floor: the run's statements are not in the server log")
    with open(out, "w") as f:
        for sql, params in statements:
            # Highest numbers first, so that $1 never eats the start of $12.
            for n in sorted(params, reverse=True):
                sql = re.sub(r"\$%d(?!\d)" % n, lambda _: params[n], sql)
            f.write(sql + ";\n")


def session(port, db, user, runs, script):
    sql = open(script).read()
    marker = "@@kalvo-bench-done@@"
    psql = subprocess.Popen(
        ["psql", "-X", "-q", "-h", "127.0.0.1", "-p", port, "-U", user, "-d", db,
         "-o", "/dev/null"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    # Connected and ready before the clock starts.
    psql.stdin.write("\\echo %s\n" % marker)
    psql.stdin.flush()
    while psql.stdout.readline().strip() != marker:
        pass
    times = []
    for _ in range(int(runs)):
        start = time.perf_counter()
        psql.stdin.write(sql + "\n\\echo %s\n" % marker)
        psql.stdin.flush()
        while True:
            line = psql.stdout.readline()
            if not line:
                sys.exit("psql_floor: psql ended early")
            if line.strip() == marker:
                break
        times.append((time.perf_counter() - start) * 1000)
    psql.stdin.close()
    psql.wait()
    print("%.1f" % statistics.median(times))


def whole(runs, command):
    times = []
    for _ in range(int(runs)):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times.append((time.perf_counter() - start) * 1000)
    print("%.1f" % statistics.median(times))


if __name__ == "__main__":
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "capture":
        capture(*args)
    elif mode == "capture-start":
        capture(*args, from_start=True)
    elif mode == "session":
        session(*args)
    elif mode == "whole":
        whole(args[0], args[1:])
    else:
        sys.exit(__doc__)
