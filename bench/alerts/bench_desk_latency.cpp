// The time from a writer's COMMIT of a call that breaks a rule to the
// workstation's alert count having changed (the program's own session and
// listener, Alert_Desk, on a Qt event loop), beside the time from a writer's
// COMMIT of a bare NOTIFY to the same session handing the notification on, in
// alternating rounds over the same connections. Both transactions write one
// row, so both commits wait for the same WAL flush.
//
//   bench_desk_latency "host=127.0.0.1 port=... dbname=... user=..." ROUNDS
//
// The database needs an enabled rule that a call costing 999999.99 breaks.
// Prints the medians and 99th percentiles in microseconds: desk p50, p99,
// bare p50, p99.

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/db/session.h"
#include "remote_client/startup/Alert_Desk.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(PGconn* c, const char* what) {
    std::fprintf(stderr, "bench_desk_latency: %s: %s", what, c ? PQerrorMessage(c) : "");
    std::exit(1);
}

void Run(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) Fail(c, sql);
    PQclear(r);
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The "key=value" connection text as the session's options.
db::ConnectOptions Options(const QString& conninfo) {
    db::ConnectOptions o;
    for (const QString& part : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host")) o.host = value;
        if (key == QLatin1String("port")) o.port = value.toInt();
        if (key == QLatin1String("dbname")) o.database = value;
        if (key == QLatin1String("user")) o.user = value;
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_desk_latency CONNINFO ROUNDS\n");
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    PGconn* writer = PQconnectdb(argv[1]);
    if (PQstatus(writer) != CONNECTION_OK) Fail(writer, "connect");
    Run(writer, "CREATE TABLE IF NOT EXISTS bench_bare (x integer)");

    db::Session session;
    Alert_Desk desk(session);
    try {
        session.open(Options(QString::fromUtf8(argv[1])));
        session.exec(QStringLiteral("LISTEN bench_bare"));
        desk.start();
    } catch (const db::Error& e) {
        std::fprintf(stderr, "bench_desk_latency: %s\n", e.what());
        return 1;
    }

    bool heard = false;
    QObject::connect(&session, &db::Session::notified, [&](const QString& channel, const QString&) {
        if (channel == QLatin1String("bench_bare")) heard = true;
    });
    QObject::connect(&desk, &Alert_Desk::openCountChanged, [&](int) { heard = true; });
    const auto waitHeard = [&] {
        QElapsedTimer t;
        t.start();
        while (!heard) {
            if (t.elapsed() > 5000) Fail(nullptr, "nothing heard within 5 s\n");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    };

    std::vector<double> bare, alert;
    for (int i = 0; i < rounds; ++i) {
        Run(writer, "BEGIN");
        Run(writer, "INSERT INTO bench_bare VALUES (1)");
        Run(writer, "NOTIFY bench_bare, 'x'");
        heard = false;
        Clock::time_point t0 = Clock::now();
        Run(writer, "COMMIT");
        waitHeard();
        bare.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());

        Run(writer, "BEGIN");
        Run(writer,
            "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, TrunkNumber, "
            "NumberOut, Duration, CallCost) VALUES (localtimestamp(0), 'O', '2001', '1', "
            "'0115550100', 10, 999999.99)");
        heard = false;
        t0 = Clock::now();
        Run(writer, "COMMIT");
        waitHeard();
        alert.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // Let the desk's reads of this round end before the next.
        while (session.busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    std::printf("%.0f %.0f %.0f %.0f\n", Percentile(alert, 0.5), Percentile(alert, 0.99),
                Percentile(bare, 0.5), Percentile(bare, 0.99));
    PQfinish(writer);
    return 0;
}
