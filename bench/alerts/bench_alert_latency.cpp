// The time from a writer's COMMIT to a listening workstation holding the
// alert's row (the NOTIFY's payload read back from Alerts), beside the time
// from a writer's COMMIT of a bare NOTIFY to the listener receiving it, in
// alternating rounds over the same two connections. The bare round's
// transaction writes a row too, so both commits wait for the same WAL flush;
// the rules themselves run before the COMMIT, in the INSERT.
//
//   bench_alert_latency "host=127.0.0.1 port=... dbname=... user=..." ROUNDS
//
// The database needs an enabled rule that a call costing 999999.99 breaks.
// Prints the medians and 99th percentiles in microseconds, and the median
// of the alert's notification alone (before its row is read).

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(PGconn* c, const char* what) {
    std::fprintf(stderr, "bench_alert_latency: %s: %s", what, c ? PQerrorMessage(c) : "");
    std::exit(1);
}

void Run(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) Fail(c, sql);
    PQclear(r);
}

// Waits for a notification on CHANNEL and returns its payload.
std::string Wait_For(PGconn* c, const char* channel) {
    for (;;) {
        if (PQconsumeInput(c) == 0) Fail(c, "consume");
        while (PGnotify* n = PQnotifies(c)) {
            const bool match = std::strcmp(n->relname, channel) == 0;
            std::string payload = n->extra;
            PQfreemem(n);
            if (match) return payload;
        }
        pollfd p{PQsocket(c), POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) Fail(c, "no notification within 5 s");
    }
}

double Us(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_alert_latency CONNINFO ROUNDS\n");
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    PGconn* listener = PQconnectdb(argv[1]);
    PGconn* writer = PQconnectdb(argv[1]);
    if (PQstatus(listener) != CONNECTION_OK) Fail(listener, "connect");
    if (PQstatus(writer) != CONNECTION_OK) Fail(writer, "connect");
    Run(writer, "CREATE TABLE IF NOT EXISTS bench_bare (x integer)");
    Run(listener, "LISTEN kalvo_alerts");
    Run(listener, "LISTEN bench_bare");
    PGresult* prepared = PQprepare(
        listener, "show",
        "SELECT AlertID, RuleName, AlertDateTime, CallDateTime, AlertKey, Figure, Threshold, "
        "Details FROM Alerts WHERE AlertID = $1::bigint",
        1, nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK) Fail(listener, "prepare");
    PQclear(prepared);

    std::vector<double> bare, alert, heard;
    for (int i = 0; i < rounds; ++i) {
        Run(writer, "BEGIN");
        Run(writer, "INSERT INTO bench_bare VALUES (1)");
        Run(writer, "NOTIFY bench_bare, 'x'");
        Clock::time_point t0 = Clock::now();
        Run(writer, "COMMIT");
        Wait_For(listener, "bench_bare");
        bare.push_back(Us(t0, Clock::now()));

        Run(writer, "BEGIN");
        Run(writer,
            "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, TrunkNumber, "
            "NumberOut, Duration, CallCost) VALUES (localtimestamp(0), 'O', '2001', '1', "
            "'0115550100', 10, 999999.99)");
        t0 = Clock::now();
        Run(writer, "COMMIT");
        const std::string id = Wait_For(listener, "kalvo_alerts");
        heard.push_back(Us(t0, Clock::now()));
        const char* values[] = {id.c_str()};
        PGresult* r = PQexecPrepared(listener, "show", 1, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) Fail(listener, "show");
        PQclear(r);
        alert.push_back(Us(t0, Clock::now()));
        // Alerts raised by the same call for other rules are not waited for.
        PQconsumeInput(listener);
        while (PGnotify* n = PQnotifies(listener)) PQfreemem(n);
    }
    std::printf("%.0f %.0f %.0f %.0f %.0f\n", Percentile(bare, 0.5), Percentile(bare, 0.99),
                Percentile(alert, 0.5), Percentile(alert, 0.99), Percentile(heard, 0.5));
    PQfinish(listener);
    PQfinish(writer);
    return 0;
}
