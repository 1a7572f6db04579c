#!/usr/bin/env python3
"""The psql side of the report and start-up benchmarks: the floors.

A floor is the least work that gives the same answer: the statement whose
rows the report shows, run plainly by psql with every row read, never a
replay of our own cursor and its fetches, and never work we do not wait for.

  psql_floor.py capture LOG OFFSET OUT [FINAL]
      Reads the server log from byte OFFSET (the bench server logs every
      statement of the report run, each entry led by "@@KB@@ <pid> "), keeps
      the statements one backend sent between "SELECT 'kalvo-bench-begin'"
      and "SELECT 'kalvo-bench-end'", puts each parameter in as a literal
      (the values the run sent, cast as the statement casts them) and writes
      them to OUT as a psql script. FINAL, where given, gets the run's final
      statements alone (see final_statements): the floor.

  psql_floor.py capture-final LOG OFFSET FINAL
      The final statements of the first backend that declares a cursor or
      copies a statement's rows after OFFSET (a runner process, which sends
      no markers).

  psql_floor.py capture-start LOG OFFSET OUT
      The statements a start waits for: every statement of the first backend
      that logs one after OFFSET (session set-up included), up to the end
      marker, less those the start asks for without waiting (the status
      bar's count of calls, the dashboards' first reads: see ASYNC).

  psql_floor.py session PORT DB USER RUNS SCRIPT
      One psql process, connected once, kept open: the script is fed to it
      through a pipe RUNS times, each run timed from the first byte written
      to the marker line psql echoes after the last statement. psql reads
      every row (unaligned, to /dev/null). Prints the median in ms.

  psql_floor.py whole RUNS COMMAND...
      The whole process: exec to exit, median of RUNS in ms.

  psql_floor.py pairs RUNS COMMAND_A... ::: COMMAND_B...
      Two whole processes taking turns, A then B, RUNS times, so that a busy
      machine weighs on both alike. Prints both medians in ms.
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
# A cursor's declaration: its query is the statement whose rows are read.
DECLARE = re.compile(
    r"^\s*DECLARE\s+\S+\s+(?:BINARY\s+)?(?:(?:ASENSITIVE|INSENSITIVE)\s+)?(?:NO\s+)?"
    r"(?:SCROLL\s+)?CURSOR\s+(?:WITH(?:OUT)?\s+HOLD\s+)?FOR\s+(.*)$", re.S | re.I)
# A copy of a statement's rows (the runner's CSV of the data alone): its
# statement, the values already in place.
COPY = re.compile(r"^\s*COPY\s*\((.*)\)\s*TO\s+STDOUT\s*$", re.S | re.I)
READ = re.compile(r"^\s*(?:SELECT|WITH|VALUES|TABLE)\b", re.I)
# What a start sends without waiting for it: the count of calls for the
# status bar (asked for last, shown when it comes) and the live panel's
# first read, which fills in after the window.
ASYNC = [
    re.compile(r"^SELECT count\(\*\) FROM TelephoneCalls$", re.I),
    re.compile(r"^SELECT \* FROM \(SELECT \* FROM TelephoneCalls (?:WHERE CallDateTime >= '[^']*'::timestamp )?"
               r"ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT ", re.I),
]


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


def final_statements(statements):
    """The statements whose rows the run shows: each cursor's or copy's query,
    run plainly; without either, the reads. Set-up (SET), the audit trail's
    INSERT, the FETCHes and the CLOSE are left out: no answer depends on them."""
    queries = [m.group(1).strip() for m in (DECLARE.match(sql) or COPY.match(sql) for sql in statements)
               if m]
    return queries or [sql for sql in statements if READ.match(sql) and "kalvo-bench" not in sql]


def with_literals(sql, params):
    # Highest numbers first, so that $1 never eats the start of $12.
    for n in sorted(params, reverse=True):
        sql = re.sub(r"\$%d(?!\d)" % n, lambda _: params[n], sql)
    return sql


def write_script(path, statements):
    with open(path, "w") as f:
        for sql in statements:
            f.write(sql + ";\n")


def capture(log, offset, out, final=None, from_start=False, need_end=True, cursor_only=False):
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
                if from_start or (cursor_only and (DECLARE.match(sql) or COPY.match(sql))):
                    pid = entry_pid
                elif sql == BEGIN and not cursor_only:
                    pid = entry_pid
                    continue
                else:
                    continue
            if sql == END:
                done = True
                break
            statements.append([sql, {}])
        elif level == "DETAIL" and pid and statements and message.startswith("parameters: "):
            statements[-1][1] = {int(n): v for n, v in PARAMETER.findall(message)}
    if (need_end and not done) or not statements:
        sys.exit("psql_floor: the run's statements are not in the server log")
    statements = [with_literals(sql, params) for sql, params in statements]
    if from_start:
        waited = [sql for sql in statements if not any(a.match(sql) for a in ASYNC)]
        for sql in statements:
            if sql not in waited:
                print("psql_floor: not waited for: %s" % sql[:120], file=sys.stderr)
        statements = waited
    if out:
        write_script(out, statements)
    if final:
        chosen = final_statements(statements)
        if not chosen:
            sys.exit("psql_floor: no statement of the run reads rows")
        write_script(final, chosen)


def session(port, db, user, runs, script):
    sql = open(script).read()
    marker = "@@kalvo-bench-done@@"
    psql = subprocess.Popen(
        ["psql", "-X", "-q", "-A", "-h", "127.0.0.1", "-p", port, "-U", user, "-d", db,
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


def timed_run(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000


def whole(runs, command):
    print("%.1f" % statistics.median([timed_run(command) for _ in range(int(runs))]))


def pairs(runs, commands):
    split = commands.index(":::")
    a, b = commands[:split], commands[split + 1:]
    times_a, times_b = [], []
    for _ in range(int(runs)):
        times_a.append(timed_run(a))
        times_b.append(timed_run(b))
    print("%.1f %.1f" % (statistics.median(times_a), statistics.median(times_b)))


if __name__ == "__main__":
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "capture":
        capture(*args)
    elif mode == "capture-final":
        capture(args[0], args[1], None, args[2], need_end=False, cursor_only=True)
    elif mode == "capture-start":
        capture(*args, from_start=True)
    elif mode == "session":
        session(*args)
    elif mode == "whole":
        whole(args[0], args[1:])
    elif mode == "pairs":
        pairs(args[0], args[1:])
    else:
        sys.exit(__doc__)
