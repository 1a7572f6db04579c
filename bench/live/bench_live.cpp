// The live display panel's refresh against a seeded server: the statement
// plus the model update, timed from the request to the rows in the grid.
// Once over an unchanged table, once with a new call written (by another
// session, untimed) before each refresh so every refresh drops a row and
// adds one; then the grid's full repaint is timed on rounds of its own. The
// panel's session listens for new calls where the server tells of them. Then
// the process's resident memory before and after 10 000 further refreshes.
//
// Prints one line of medians: refresh ms, refresh ms with a new call,
// repaint ms, then resident KiB before and after the long run.
// Run by scripts/bench: bench_live PORT DATABASE USER [REFRESHES] [MEMORY_REFRESHES]

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "remote_client/live/LiveDisplay.h"
#include "remote_client/main/Modal_Windows.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Live_Calls_Listener.h"

namespace {

// One new call, a second after the newest (or now), as the rating program
// writes one; scripts/bench's floor writes the same.
constexpr const char* New_Call_Statement =
    "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, "
    "Show_CallDateTime, Show_Duration, Show_RingTime, Show_CallCost, Show_CallCostVAT) "
    "SELECT t, 'O', '7001', 'Bench', to_char(t, 'DD/MM/YYYY HH24:MI:SS'), '1:05', '0:04', "
    "'R1,20', 'R1,38' FROM (SELECT greatest(max(CallDateTime) + interval '1 second', "
    "localtimestamp(0)) AS t FROM TelephoneCalls) AS n";

// Resident set size in KiB where the system reports it, else -1.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

bool refresh(TfrmLiveDisplay& panel, int rows) {
    // One guard timer for the whole run: a timer per refresh would itself
    // pile up for its 30 seconds and show as growth.
    static QTimer guard;
    guard.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&panel, &TfrmLiveDisplay::Live_Data_Refreshed, &loop, &QEventLoop::quit);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(30000);
    panel.Populate_Live_Data_SQL(rows);
    if (panel.busy()) loop.exec();
    guard.stop();
    return !panel.busy();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_live PORT DATABASE USER [REFRESHES] [MEMORY_REFRESHES]\n");
        return 2;
    }
    QApplication app(argc, argv);
    db::ConnectOptions options;
    options.port = QByteArray(argv[1]).toInt();
    options.database = QString::fromLocal8Bit(argv[2]);
    options.user = QString::fromLocal8Bit(argv[3]);
    const int refreshes = argc > 4 ? QByteArray(argv[4]).toInt() : 200;
    const int memoryRefreshes = argc > 5 ? QByteArray(argv[5]).toInt() : 10000;

    AppContext context;

    Use_Modal_Windows(context);
    context.values.Currency_Symbol = QStringLiteral("R");
    context.LiveDisplay_Settings.Highlight_Cost = 25;
    context.LiveDisplay_Settings.Highlight_Duration = 900;
    context.LiveDisplay_Settings.Highlight_Ring = 20;
    db::Session writer;
    try {
        context.session().open(options);
        // A standby takes no writes: BENCH_LIVE_WRITER_PORT sends the new
        // calls to its primary instead.
        db::ConnectOptions writerOptions = options;
        if (const int port = qEnvironmentVariableIntValue("BENCH_LIVE_WRITER_PORT"))
            writerOptions.port = port;
        writer.open(writerOptions);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "bench_live: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Each new call is the newest, whatever the table holds already (the
    // floor's calls, an earlier run's), so it always enters the grid.
    // BENCH_LIVE_SAME_SESSION=1 writes it on the panel's own session instead
    // of another, as psql's floor does.
    db::Session& callWriter =
        qEnvironmentVariableIsSet("BENCH_LIVE_SAME_SESSION") ? context.session() : writer;
    const auto newCall = [&] { callWriter.exec(QString::fromLatin1(New_Call_Statement)); };
    // The panel's session listens for new calls as the main window's does,
    // where the server tells of them (BENCH_LIVE_LISTEN=0: it does not).
    std::unique_ptr<Live_Calls_Listener> listener;
    if (qEnvironmentVariableIntValue("BENCH_LIVE_LISTEN") != 0 ||
        !qEnvironmentVariableIsSet("BENCH_LIVE_LISTEN")) {
        listener = std::make_unique<Live_Calls_Listener>(context.session());
        if (!listener->start()) listener.reset();
    }

    // The panel as the main window embeds it: 30 rows.
    TfrmLiveDisplay panel(context);
    panel.resize(1400, 22 + 30 * 18);
    panel.show();
    const int rows = 30;
    for (int i = 0; i < 20; ++i)
        if (!refresh(panel, rows)) return 1;
    if (panel.model().rowCount() != rows) {
        std::fprintf(stderr, "bench_live: %d rows instead of %d\n", panel.model().rowCount(), rows);
        return 1;
    }

    // Pending paints of the previous refresh are done before the clock
    // starts: what is timed is the statement and the model update.
    const auto timedRefresh = [&] {
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        if (!refresh(panel, rows)) return -1.0;
        return clock.nsecsElapsed() / 1e6;
    };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> unchanged, withCall, paint;
    for (int i = 0; i < refreshes; ++i) unchanged.push_back(timedRefresh());
    for (int i = 0; i < refreshes; ++i) {
        newCall();
        withCall.push_back(timedRefresh());
    }
    // The whole grid drawn again, as it is after rows have moved: on its own
    // rounds, so that the timed refreshes do not start after a full repaint
    // the floor has no part like.
    for (int i = 0; i < refreshes; ++i) {
        newCall();
        if (!refresh(panel, rows)) return 1;
        QElapsedTimer clock;
        clock.start();
        panel.grid()->viewport()->repaint();
        paint.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (std::find(unchanged.begin(), unchanged.end(), -1.0) != unchanged.end() ||
        std::find(withCall.begin(), withCall.end(), -1.0) != withCall.end())
        return 1;

    for (int i = 0; i < 200; ++i) refresh(panel, rows);
    const long before = residentKiB();
    for (int i = 0; i < memoryRefreshes; ++i) {
        if (i % 10 == 0) newCall();
        if (!refresh(panel, rows)) return 1;
        if (qEnvironmentVariableIsSet("BENCH_RSS_TRACE") && i % 5000 == 0)
            std::fprintf(stderr, "%d %ld\n", i, residentKiB());
    }
    QCoreApplication::processEvents();
    const long after = residentKiB();
    std::printf("%.3f %.3f %.3f %ld %ld\n", median(unchanged), median(withCall), median(paint),
                before, after);
    return 0;
}
