// The graph dashboard's reads against a seeded server: each chart and the
// live-stats totals for "Today", "This-Month" and "This-Year", timed from
// the request to the chart drawn (or the counters shown), through the
// dashboard window itself. While each read runs, a 10 ms timer measures the
// longest gap of the event loop: the window's responsiveness.
//
// bench_dashboards PORT DATABASE USER RUNS
//   prints per line: range chart median-ms longest-event-loop-gap-ms
// bench_dashboards --sql RANGE
//   prints the statements of that range with their values written in, one a
//   line, in the same order.
// bench_dashboards --prepared RANGE INDEX RUNS
//   prints psql input for the floor of the INDEX-th of those statements (1 to
//   6, same order): the statement as the window sends it, PREPAREd once, then
//   RUNS EXECUTEs with the window's values under \timing.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "remote_client/dashboards/LiveGraphs.h"
#include "remote_client/dashboards/MyCallsBlocks.h"
#include "remote_client/main/Modal_Windows.h"
#include "remote_client/startup/AppContext.h"

namespace {

const int Ranges[] = {0, 4, 6};
const char* const Names[] = {"ExtUsage", "ExtCosts", "LineInUse", "LineByType", "LineByRoute"};

QString quoted(const QVariant& value) {
    return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

QString literal(QString sql, const db::Params& params) {
    for (int i = static_cast<int>(params.size()); i >= 1; --i)
        sql.replace(QStringLiteral("$%1").arg(i),
                    QLatin1Char('\'') + params[i - 1].toString() + QLatin1Char('\''));
    return sql;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--sql") {
        const Range_Where r = Build_Range_Where(QByteArray(argv[2]).toInt(), QDate::currentDate());
        for (const Chart_Kind k : Chart_Pages()) {
            const Dashboard_Statement s = Chart_Statement(k, r);
            std::printf("%s;\n", qPrintable(literal(s.sql, s.params)));
        }
        const Dashboard_Statement t = Totals_Statement(r);
        std::printf("%s;\n", qPrintable(literal(t.sql, t.params)));
        return 0;
    }
    if (argc == 5 && QByteArray(argv[1]) == "--prepared") {
        const Range_Where r = Build_Range_Where(QByteArray(argv[2]).toInt(), QDate::currentDate());
        std::vector<Dashboard_Statement> all;
        for (const Chart_Kind k : Chart_Pages()) all.push_back(Chart_Statement(k, r));
        all.push_back(Totals_Statement(r));
        const int index = QByteArray(argv[3]).toInt();
        if (index < 1 || index > static_cast<int>(all.size())) return 2;
        const Dashboard_Statement& s = all[static_cast<size_t>(index - 1)];
        QStringList values;
        for (const QVariant& v : s.params) values << quoted(v);
        const QString execute =
            values.isEmpty()
                ? QStringLiteral("EXECUTE dash;")
                : QStringLiteral("EXECUTE dash(%1);").arg(values.join(QStringLiteral(", ")));
        std::printf("PREPARE dash AS %s;\n\\timing on\n", qPrintable(s.sql));
        for (int i = 0, runs = QByteArray(argv[4]).toInt(); i < runs; ++i)
            std::printf("%s\n", qPrintable(execute));
        return 0;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_dashboards PORT DATABASE USER RUNS\n");
        return 2;
    }
    db::ConnectOptions options;
    options.port = QByteArray(argv[1]).toInt();
    options.database = QString::fromLocal8Bit(argv[2]);
    options.user = QString::fromLocal8Bit(argv[3]);
    options.requestTimeoutMs = 600000;
    const int runs = std::max(1, QByteArray(argv[4]).toInt());

    AppContext context;

    Use_Modal_Windows(context);
    try {
        context.session().open(options);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "bench_dashboards: %s\n", qPrintable(e.message()));
        return 1;
    }
    TfrmLiveGraphs window(context);
    window.resize(1400, 800);
    // Shown as the main window embeds it; the live-stats page's own start-up
    // reads end first and its block timers stay off, so only the timed read
    // runs. A chart page not on show is built but not painted.
    window.show();
    {
        QEventLoop settle;
        QTimer::singleShot(3000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    window.blocks()->cycleTimer().stop();
    window.blocks()->restartTimer().stop();

    qint64 last = 0;
    qint64 longest = 0;
    QElapsedTimer wall;
    wall.start();
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 t = wall.elapsed();
        longest = std::max(longest, t - last);
        last = t;
    });

    // One read, to its end; returns ms, and the longest loop gap in `gap`.
    const auto timed = [&](const std::function<void()>& start, auto signal, double& gap) {
        QEventLoop loop;
        auto c = QObject::connect(&window, signal, &loop, &QEventLoop::quit);
        QCoreApplication::processEvents();
        longest = 0;
        last = wall.elapsed();
        tick.start();
        QElapsedTimer clock;
        clock.start();
        start();
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        tick.stop();
        QObject::disconnect(c);
        gap = static_cast<double>(longest);
        return ms;
    };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    for (const int range : Ranges) {
        for (int c = 0; c <= 5; ++c) {
            std::vector<double> times;
            double worstGap = 0;
            for (int i = 0; i < runs; ++i) {
                double gap = 0;
                if (c < 5) {
                    const Chart_Kind kind = Chart_Pages()[c];
                    times.push_back(timed(
                        [&] {
                            switch (kind) {
                                case Chart_Kind::ExtUsage:
                                    window.Graph_ExtUsage(range);
                                    break;
                                case Chart_Kind::ExtCosts:
                                    window.Graph_ExtCosts(range);
                                    break;
                                case Chart_Kind::LineInUse:
                                    window.Graph_LineInUse(range);
                                    break;
                                case Chart_Kind::LineByType:
                                    window.Graph_LineByType(range);
                                    break;
                                case Chart_Kind::LineByRoute:
                                    window.Graph_LineByRoute(range);
                                    break;
                            }
                        },
                        &TfrmLiveGraphs::chartRead, gap));
                } else {
                    times.push_back(timed([&] { window.Populate_MyCalls_Totals(range); },
                                          &TfrmLiveGraphs::totalsRead, gap));
                }
                worstGap = std::max(worstGap, gap);
            }
            std::printf("%s %s %.3f %.0f\n", qPrintable(Dashboard_Range_Name(range)),
                        c < 5 ? Names[c] : "Totals", median(times), worstGap);
            std::fflush(stdout);
        }
    }
    return 0;
}
