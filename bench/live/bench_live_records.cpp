// The live records window against a seeded server, with a large count
// typed in: from Go to the newest page on screen, to the row count known,
// and the jumps a user makes by dragging the scroll bar (to the oldest row,
// to the middle), each timed until the rows there are in. Then the scroll
// bar dragged through the whole list in 200 steps, with the rows the grid
// holds and the process's resident memory before and after.
//
// Prints one line of medians over the runs: first-page ms (rows in the
// grid's model), the same with the grid drawn, count ms, top-jump ms,
// middle-jump ms, then the most rows held and resident KiB before and after
// the drags.
// Run by bench/live/bench_live_records.sh: bench_live_records PORT DATABASE USER [COUNT] [RUNS]

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/bench_median.h"
#include "remote_client/live/View_LiveRecords.h"
#include "remote_client/main/Modal_Windows.h"
#include "remote_client/startup/AppContext.h"

namespace {

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Spins the event loop until `done` holds (checked every millisecond), at
// most 60 s; the milliseconds it took, or -1.
double waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000) return -1;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return clock.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_live_records PORT DATABASE USER [COUNT] [RUNS]\n");
        return 2;
    }
    QApplication app(argc, argv);
    db::ConnectOptions options;
    options.port = QByteArray(argv[1]).toInt();
    options.database = QString::fromLocal8Bit(argv[2]);
    options.user = QString::fromLocal8Bit(argv[3]);
    const QString count = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("1000000");
    const int runs = argc > 5 ? QByteArray(argv[5]).toInt() : 5;

    AppContext context;

    Use_Modal_Windows(context);
    LiveDisplay_Record& s = context.LiveDisplay_Settings;
    s.Display_DateTime = s.Display_ExtNum = s.Display_ExtName = s.Display_CallType = true;
    s.Display_CallPlace = s.Display_Number = s.Display_Duration = s.Display_Cost = true;
    s.Display_RingTime = s.Display_ExcNum = s.Display_DepName = true;
    try {
        context.session().open(options);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "bench_live_records: %s\n", qPrintable(e.message()));
        return 1;
    }

    std::vector<double> first, painted, counted, top, middle;
    int mostHeld = 0;
    long before = -1, after = -1;
    for (int run = 0; run < runs; ++run) {
        TfrmView_LiveRecords window(context);
        window.resize(1360, 700);
        window.show();
        const Live_Records_Model& m = window.model();
        if (waitFor([&] { return m.countKnown() && !m.busy(); }) < 0) return 1;
        QTableView* grid = window.grid();
        window.findChild<QLineEdit*>(QStringLiteral("ovcLastX"))->setText(count);

        // From Go to the newest rows on screen, and to the count.
        QCoreApplication::processEvents();
        double newestAt = -1;
        QElapsedTimer clock;
        const auto connection = QObject::connect(&m, &Live_Records_Model::Newest_Ready,
                                                 [&] { newestAt = clock.nsecsElapsed() / 1e6; });
        clock.start();
        window.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        if (waitFor([&] { return newestAt >= 0; }) < 0) return 1;
        QObject::disconnect(connection);
        first.push_back(newestAt);
        // The grid drawn with them.
        grid->viewport()->repaint();
        painted.push_back(clock.nsecsElapsed() / 1e6);
        if (waitFor([&] { return m.countKnown(); }) < 0) return 1;
        counted.push_back(clock.nsecsElapsed() / 1e6);
        if (m.rowCount() != count.toInt())
            std::fprintf(stderr, "bench_live_records: %d rows for a count of %s\n", m.rowCount(),
                         qPrintable(count));
        waitFor([&] { return !m.busy(); });

        // The scroll bar dragged to the top, then to the middle.
        QScrollBar* bar = grid->verticalScrollBar();
        const auto jump = [&](int value, int row) {
            QElapsedTimer c;
            c.start();
            bar->setValue(value);
            if (waitFor([&] { return m.held(row); }) < 0) return -1.0;
            return c.nsecsElapsed() / 1e6;
        };
        top.push_back(jump(0, 0));
        waitFor([&] { return !m.busy(); });
        middle.push_back(jump(bar->maximum() / 2, bar->maximum() / 2));
        waitFor([&] { return !m.busy(); });

        if (run == 0) {
            // A drag through the whole list: 200 positions, a paint at each.
            before = residentKiB();
            for (int i = 0; i <= 200; ++i) {
                bar->setValue(static_cast<int>(qint64(bar->maximum()) * i / 200));
                grid->viewport()->repaint();
                QCoreApplication::processEvents();
                mostHeld = std::max(mostHeld, m.heldRows());
            }
            waitFor([&] { return !m.busy(); });
            mostHeld = std::max(mostHeld, m.heldRows());
            after = residentKiB();
        }
    }
    std::printf("%.2f %.2f %.2f %.2f %.2f %d %ld %ld\n", median(first, -1), median(painted, -1),
                median(counted, -1), median(top, -1), median(middle, -1), mostHeld, before, after);
    return 0;
}
