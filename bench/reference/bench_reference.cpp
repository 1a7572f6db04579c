// The reference lists at size: 10 000 extensions and 100 000 call-directory
// entries. For each list: how long the window takes to show (the rows are
// still coming), until its rows are in the grid, and the bare list
// statement through the same session (the floor); then the time to scroll
// the grid from top to bottom a page at a time, painting every page, and the
// longest single page step (a stall would show there).
//
// Seeds the rows itself (replacing those tables' rows) in the database given.
// Usage: bench_reference PORT DATABASE USER [RUNS]

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_median.h"
#include "remote_client/main/Modal_Windows.h"
#include "remote_client/reference/Destinations_Form.h"
#include "remote_client/reference/Extensions_Form.h"
#include "remote_client/reference/Reference_List.h"
#include "remote_client/startup/AppContext.h"

namespace {

void seed(db::Session& s) {
    s.execScript(QStringLiteral(
        "TRUNCATE Extensions, Destinations;"
        "INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName, DepartmentName, "
        "Ext_Budgets) SELECT 'E' || g, (10000 + g)::text, 'First' || g, 'Last' || g, "
        "'Department ' || (g % 40), g % 7 = 0 FROM generate_series(1, 10000) g;"
        "INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber, CategoryDesc) "
        "SELECT g, 'Destination ' || lpad(g::text, 6, '0'), '0' || (110000000 + g)::text, "
        "'Customers' FROM generate_series(1, 100000) g;"
        "ANALYZE Extensions, Destinations"));
}

struct Figures {
    std::vector<double> show, loaded, floor, scroll, worstStep;
};

void measure(AppContext& context, const Reference_Description& d, Figures& out) {
    QElapsedTimer t;
    t.start();
    TReference_List list(context, d);
    list.resize(900, 600);
    list.show();
    QCoreApplication::processEvents();
    out.show.push_back(t.nsecsElapsed() / 1e6);
    if (list.loading()) {
        QEventLoop loop;
        QObject::connect(&list, &TReference_List::List_Loaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    list.grid()->viewport()->repaint();
    out.loaded.push_back(t.nsecsElapsed() / 1e6);

    QScrollBar* bar = list.grid()->verticalScrollBar();
    double worst = 0;
    t.restart();
    QElapsedTimer step;
    while (bar->value() < bar->maximum()) {
        step.restart();
        bar->setValue(bar->value() + bar->pageStep());
        list.grid()->viewport()->repaint();
        worst = std::max(worst, step.nsecsElapsed() / 1e6);
    }
    out.scroll.push_back(t.nsecsElapsed() / 1e6);
    out.worstStep.push_back(worst);

    t.restart();
    context.session().exec(d.listStatement);
    out.floor.push_back(t.nsecsElapsed() / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_reference PORT DATABASE USER [RUNS]\n");
        return 2;
    }
    // The windows' placement files go to a scratch folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    db::ConnectOptions options;
    options.port = QString::fromLocal8Bit(argv[1]).toInt();
    options.database = QString::fromLocal8Bit(argv[2]);
    options.user = QString::fromLocal8Bit(argv[3]);
    const int runs = argc > 4 ? std::max(1, atoi(argv[4])) : 5;
    AppContext context;
    Use_Modal_Windows(context);
    context.values.Password_Level = 9;
    context.session().open(options);
    context.session().exec(QStringLiteral("SET client_min_messages = warning"));
    seed(context.session());

    std::printf("%-14s %8s %10s %10s %10s %10s %12s\n", "list", "rows", "show ms", "rows ms",
                "floor ms", "scroll ms", "worst step");
    const std::pair<const char*, const Reference_Description* (*)()> lists[] = {
        {"extensions", [] { return &Extensions_Description(); }},
        {"destinations", [] { return &Destinations_Description(); }}};
    for (const auto& [name, description] : lists) {
        Figures f;
        for (int i = 0; i < runs; ++i) measure(context, *description(), f);
        const int rows =
            context.session()
                .exec(
                    QStringLiteral("SELECT count(*) FROM (%1) x").arg(description()->listStatement))
                .toInt(0, 0);
        std::printf("%-14s %8d %10.1f %10.1f %10.1f %10.1f %12.2f\n", name, rows, median(f.show),
                    median(f.loaded), median(f.floor), median(f.scroll), median(f.worstStep));
    }
    return 0;
}
