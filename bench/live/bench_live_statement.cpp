// The live refresh statement through the program's own database session,
// from the call to the rows in hand: as a plain statement (parsed and
// planned at every run), as the prepared statement the live grid runs on
// an empty grid, and as the prepared read from the grid's oldest call on,
// which every later refresh runs.
// Both in one open session, each warmed up first; the runs take turns so a
// busy machine weighs on both alike.
//
// Prints one line: the medians in ms, plain, prepared, prepared from the
// oldest call on.
// Run by bench/partitions/bench_partitions.sh:
//   bench_live_statement PORT DATABASE USER [RUNS] [ROWS]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_median.h"
#include "platform/db/session.h"
#include "remote_client/live_grid/Live_Calls_Model.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_live_statement PORT DATABASE USER [RUNS] [ROWS]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    db::ConnectOptions options;
    options.port = QByteArray(argv[1]).toInt();
    options.database = QString::fromLocal8Bit(argv[2]);
    options.user = QString::fromLocal8Bit(argv[3]);
    const int runs = argc > 4 ? QByteArray(argv[4]).toInt() : 200;
    const int rows = argc > 5 ? QByteArray(argv[5]).toInt() : 30;

    db::Session session;
    const db::PreparedStatement statement = Live_Data_Statement(QStringLiteral("Livedata"));
    const db::PreparedStatement since = Live_Data_Since_Statement(QStringLiteral("Livedata"));
    std::vector<double> plain, prepared, fromOldest;
    try {
        session.open(options);
        const auto timed = [&](auto run) {
            QElapsedTimer clock;
            clock.start();
            const db::Result r = run();
            const double ms = clock.nsecsElapsed() / 1e6;
            if (r.rows() != rows) throw db::Error(QStringLiteral("%1 rows").arg(r.rows()));
            return ms;
        };
        const auto runPlain = [&] { return session.exec(statement.sql, {rows}); };
        const auto runPrepared = [&] { return session.exec(statement, {rows}); };
        // The oldest of the rows shown, as the grid keeps it.
        const QString oldest =
            session.exec(statement, {rows}).text(0, QStringLiteral("CallDateTime"));
        const auto runSince = [&] { return session.exec(since, {rows, oldest}); };
        for (int i = 0; i < 20; ++i) {
            timed(runPlain);
            timed(runPrepared);
            timed(runSince);
        }
        for (int i = 0; i < runs; ++i) {
            plain.push_back(timed(runPlain));
            prepared.push_back(timed(runPrepared));
            fromOldest.push_back(timed(runSince));
        }
    } catch (const db::Error& e) {
        std::fprintf(stderr, "bench_live_statement: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%.3f %.3f %.3f\n", median(plain, -1), median(prepared, -1),
                median(fromOldest, -1));
    return 0;
}
