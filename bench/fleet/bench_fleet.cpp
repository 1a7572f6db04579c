// N workstations on one server, each what an open, idle program does on its
// session: the live panel's reads (the program's own prepared statements,
// read into the program's live grid model, from the grid's oldest call on
// once it holds its calls), on the 5-second timer or when the server tells
// of new calls (the program's listener, with its 60-second safety timer),
// and the alert desk listening (the program's Alert_Desk). A feed writes
// calls as the rating program does (demo_feed_call()), and for a share of
// the workstations a report an hour is run by the program's runner (a whole
// process, started at random times at that rate).
//
//   bench_fleet PORT N SECONDS MODE FEED REPORTS ADMIN_PORT POSTMASTER_PID
//               PROGRAM_FOLDER [POOLER_PID]
//
// PORT: where the workstations connect (the server or pgbouncer); MODE
// "timer" or "listen"; FEED calls a second; REPORTS the share of the
// workstations with a report an hour; ADMIN_PORT the server itself, for the
// feed (its owner) and the count of connections; PROGRAM_FOLDER a program
// folder whose runner the reports use. The workstations spread over a few
// threads, each with its own event loop, so that the client side is not
// what is measured. The password comes from $PGPASSFILE.
//
// Prints one line: N, server CPU (% of one core, the postmaster and its
// children, over the run), pooler CPU, live reads a second, the live read's
// median and 99th percentile (ms, from sending the statement to the grid
// holding its rows), the time from a call's commit to a workstation's grid
// holding it (median, 99th percentile, ms), client connections on the
// server, reports run, failed reads.

#include <libpq-fe.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/db/async_query.h"
#include "platform/db/session.h"
#include "remote_client/live_grid/Live_Calls_Model.h"
#include "remote_client/live_grid/Live_Column.h"
#include "remote_client/startup/Alert_Desk.h"
#include "remote_client/startup/Live_Calls_Listener.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The calls the feed committed: id -> when its commit returned.
struct Feed_Log {
    std::mutex lock;
    std::map<qint64, Clock::time_point> committed;
};

struct Figures {
    std::vector<double> reads, shown;
    int failed = 0;
    QString firstFailure;
};

// Figures count from here: after every workstation's first read (which
// prepares its statements and reads the whole grid) and a settling second.
std::atomic<Clock::rep> Measure_From{std::numeric_limits<Clock::rep>::max()};
bool Measuring(Clock::time_point t) {
    return t.time_since_epoch().count() >= Measure_From.load();
}

// The live panel's refresh rule, as the main window and the panel have it.
constexpr int Refresh_Ms = 5000;
constexpr int Safety_Ms = 60000;
constexpr int Rows = 33;  // the rows of a panel on a 1400 x 900 screen
// Each workstation is a machine of its own; here they share a few threads,
// enough that one's rows do not wait long behind another's.
const int Threads = qEnvironmentVariableIntValue("BENCH_FLEET_THREADS") > 0
                        ? qEnvironmentVariableIntValue("BENCH_FLEET_THREADS")
                        : 16;

class Desk : public QObject {
public:
    Desk(const db::ConnectOptions& options, bool listen, Feed_Log& feed, Figures& figures)
        : model_(Live_Display_Columns()), feed_(feed), figures_(figures) {
        session_.open(options);
        alerts_ = std::make_unique<Alert_Desk>(session_);
        alerts_->start();
        timer_.setInterval(Refresh_Ms);
        connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
        if (listen) {
            listener_ = std::make_unique<Live_Calls_Listener>(session_);
            if (!listener_->start()) {
                std::fprintf(stderr, "bench_fleet: the server does not tell of new calls\n");
                std::exit(1);
            }
            timer_.setInterval(Safety_Ms);
            connect(listener_.get(), &Live_Calls_Listener::callsArrived, this, [this] {
                refresh();
                timer_.start();
            });
        }
    }
    // The panel's first read, then its timer, at a random phase as
    // workstations started at different times have.
    void begin() {
        refresh();
        QTimer::singleShot(QRandomGenerator::global()->bounded(timer_.interval()), this,
                           [this] { timer_.start(); });
    }

private:
    void refresh() {
        if (reading_) {
            again_ = true;  // the read running may have begun before the commit
            return;
        }
        again_ = false;
        const QString alias = QStringLiteral("Livedata");
        const bool since = !wholeNext_ && model_.rowCount() >= Rows;
        wholeNext_ = false;
        sent_ = Clock::now();
        reading_ = since ? session_.execAsync(Live_Data_Since_Statement(alias),
                                              {Rows, model_.oldestCallTime()})
                         : session_.execAsync(Live_Data_Statement(alias), {Rows});
        connect(reading_, &db::AsyncQuery::succeeded, this, [this, since](const db::Result& r) {
            if (since && r.rows() < Rows) {
                wholeNext_ = true;
                return;
            }
            model_.Replace_Rows(r);
            const Clock::time_point now = Clock::now();
            if (Measuring(sent_)) figures_.reads.push_back(Ms(now - sent_));
            const qint64 newest = model_.rowCount() ? model_.callId(model_.rowCount() - 1) : 0;
            if (newest > shownUpTo_) {
                if (shownUpTo_ > 0 && Measuring(now)) {
                    std::lock_guard<std::mutex> hold(feed_.lock);
                    for (auto i = feed_.committed.upper_bound(shownUpTo_);
                         i != feed_.committed.end() && i->first <= newest; ++i)
                        figures_.shown.push_back(Ms(now - i->second));
                }
                shownUpTo_ = newest;
            }
        });
        connect(reading_, &db::AsyncQuery::failed, this, [this](const db::Error& e) {
            if (!Measuring(sent_)) return;
            if (!figures_.failed++) figures_.firstFailure = e.message();
        });
        connect(reading_, &db::AsyncQuery::done, this, [this] {
            reading_->deleteLater();
            reading_ = nullptr;
            if (again_ || wholeNext_) QTimer::singleShot(0, this, [this] { refresh(); });
        });
    }

    db::Session session_;
    Live_Calls_Model model_;
    std::unique_ptr<Alert_Desk> alerts_;
    std::unique_ptr<Live_Calls_Listener> listener_;
    QTimer timer_;
    db::AsyncQuery* reading_ = nullptr;
    bool again_ = false, wholeNext_ = false;
    Clock::time_point sent_;
    qint64 shownUpTo_ = 0;
    Feed_Log& feed_;
    Figures& figures_;
};

// The CPU ticks of a process and, with `children`, of every process whose
// parent it is.
long long Ticks(long pid, bool children) {
    long long total = 0;
    const auto read = [&](const QString& path, long* parent) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = f.readAll();
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 13) return false;
        if (parent) *parent = fields[1].toLong();
        total += fields[11].toLongLong() + fields[12].toLongLong();
        return true;
    };
    if (!children) {
        read(QStringLiteral("/proc/%1/stat").arg(pid), nullptr);
        return total;
    }
    read(QStringLiteral("/proc/%1/stat").arg(pid), nullptr);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const long other = entry.toLong(&number);
        if (!number || other == pid) continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(other));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = f.readAll();
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 13 || fields[1].toLong() != pid) continue;
        total += fields[11].toLongLong() + fields[12].toLongLong();
    }
    return total;
}

PGconn* Connect(int port, const char* user) {
    const QByteArray info =
        QStringLiteral("host=127.0.0.1 port=%1 dbname=Kalvo user=%2").arg(port).arg(user).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_fleet: %s", PQerrorMessage(c));
        std::exit(1);
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // the grid model draws its icons
    if (argc < 10) {
        std::fprintf(stderr,
                     "usage: bench_fleet PORT N SECONDS MODE FEED REPORTS ADMIN_PORT "
                     "POSTMASTER_PID PROGRAM_FOLDER [POOLER_PID]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int n = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    const bool listen = QByteArray(argv[4]) == "listen";
    const double feedRate = std::atof(argv[5]);
    const double reportShare = std::atof(argv[6]);
    const int adminPort = std::atoi(argv[7]);
    const long postmaster = std::atol(argv[8]);
    const QString folder = QString::fromLocal8Bit(argv[9]);
    const long pooler = argc > 10 ? std::atol(argv[10]) : 0;

    db::ConnectOptions options;
    options.host = QStringLiteral("127.0.0.1");
    options.port = port;
    options.database = QStringLiteral("Kalvo");
    options.user = QStringLiteral("kalvo_ws");

    // The workstations, spread over threads with an event loop each.
    const int threadCount = std::max(1, std::min(n, Threads));
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<std::unique_ptr<QObject>> homes;  // an object of each thread, to run there
    std::vector<Figures> figures(threadCount);
    std::vector<std::vector<Desk*>> desks(threadCount);
    Feed_Log feed;
    for (int t = 0; t < threadCount; ++t) {
        threads.push_back(std::make_unique<QThread>());
        homes.push_back(std::make_unique<QObject>());
        homes.back()->moveToThread(threads.back().get());
        threads.back()->start();
    }
    for (int i = 0; i < n; ++i) {
        const int t = i % threadCount;
        QMetaObject::invokeMethod(
            homes[t].get(),
            [&, t] {
                try {
                    desks[t].push_back(new Desk(options, listen, feed, figures[t]));
                } catch (const db::Error& e) {
                    std::fprintf(stderr, "bench_fleet: %s\n", e.what());
                    std::exit(1);
                }
            },
            Qt::BlockingQueuedConnection);
    }

    PGconn* admin = Connect(adminPort, "kalvo_bench");
    for (int t = 0; t < threadCount; ++t)
        for (Desk* d : desks[t]) QMetaObject::invokeMethod(d, [d] { d->begin(); });
    constexpr int Settle_Ms = 3000;
    long long serverBefore = 0, poolerBefore = 0;
    Clock::time_point start;
    QTimer::singleShot(Settle_Ms, [&] {
        serverBefore = Ticks(postmaster, true);
        poolerBefore = pooler ? Ticks(pooler, false) : 0;
        start = Clock::now();
        Measure_From = start.time_since_epoch().count();
    });

    // The feed, on its own connection and thread.
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        if (feedRate <= 0) return;
        PGconn* c = Connect(adminPort, "kalvo_bench");
        const auto gap = std::chrono::duration<double>(1.0 / feedRate);
        Clock::time_point next = Clock::now();
        while (!stop) {
            next += std::chrono::duration_cast<Clock::duration>(gap);
            std::this_thread::sleep_until(next);
            PGresult* r = PQexec(c, "SELECT demo_feed_call()");
            const Clock::time_point committed = Clock::now();
            if (PQresultStatus(r) == PGRES_TUPLES_OK && !PQgetisnull(r, 0, 0) &&
                Measuring(committed)) {
                std::lock_guard<std::mutex> hold(feed.lock);
                feed.committed[std::atoll(PQgetvalue(r, 0, 0))] = committed;
            }
            PQclear(r);
        }
        PQfinish(c);
    });

    // Reports at random times, at the rate of one an hour for the share.
    int reports = 0;
    const double reportRate = n * reportShare / 3600.0;  // a second
    QTimer reportClock;
    reportClock.setInterval(100);
    QObject::connect(&reportClock, &QTimer::timeout, [&] {
        if (QRandomGenerator::global()->generateDouble() >= reportRate * 0.1) return;
        ++reports;
        auto* runner = new QProcess;
        runner->setWorkingDirectory(folder);
        runner->setProgram(folder + QStringLiteral("/remote_client"));
        runner->setArguments({QStringLiteral("--report"), QStringLiteral("extension-overview"),
                              QStringLiteral("--range"), QStringLiteral("This-Month"),
                              QStringLiteral("--csv"),
                              QStringLiteral("/tmp/fleet-report-%1-%2.csv")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(reports)});
        QObject::connect(runner, &QProcess::finished, runner, [runner] {
            QFile::remove(runner->arguments().last());
            runner->deleteLater();
        });
        runner->start();
    });
    reportClock.start();

    QTimer::singleShot(Settle_Ms + seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const long long serverTicks = Ticks(postmaster, true) - serverBefore;
    const long long poolerTicks = pooler ? Ticks(pooler, false) - poolerBefore : 0;
    PGresult* r = PQexec(admin,
                         "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client "
                         "backend' AND datname = 'Kalvo'");
    const int connections =
        PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    stop = true;
    feeder.join();
    // Reads stopped by the end are no failures.
    Measure_From = std::numeric_limits<Clock::rep>::max();

    for (int t = 0; t < threadCount; ++t) {
        QObject* home = homes[t].get();
        QMetaObject::invokeMethod(
            home,
            [&, t, home] {
                for (Desk* d : desks[t]) delete d;
                home->moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        threads[t]->quit();
        threads[t]->wait();
    }
    Figures all;
    for (const Figures& f : figures) {
        all.reads.insert(all.reads.end(), f.reads.begin(), f.reads.end());
        all.shown.insert(all.shown.end(), f.shown.begin(), f.shown.end());
        all.failed += f.failed;
        if (all.firstFailure.isEmpty()) all.firstFailure = f.firstFailure;
    }
    if (all.failed)
        std::fprintf(stderr, "bench_fleet: %d reads failed, the first: %s\n", all.failed,
                     qPrintable(all.firstFailure));
    const double tick = double(sysconf(_SC_CLK_TCK));
    std::printf("%d %.1f %.1f %.1f %.2f %.2f %.0f %.0f %d %d %d\n", n,
                100.0 * double(serverTicks) / tick / elapsed,
                100.0 * double(poolerTicks) / tick / elapsed, double(all.reads.size()) / elapsed,
                Percentile(all.reads, 0.5), Percentile(all.reads, 0.99), Percentile(all.shown, 0.5),
                Percentile(all.shown, 0.99), connections, reports, all.failed);
    PQfinish(admin);
    return 0;
}
