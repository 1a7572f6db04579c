// The toolkit's own share of a start: a bare Qt Widgets program that opens
// one window and nothing else. As bench_startup does, it prints the
// wall-clock moment (microseconds since the epoch) at which a call queued
// while the window was shown has run, so that the caller, who notes the time
// before it starts the process, measures the whole process: exec, library
// loading, Qt start and the window shown.
//
//   bench_bare_window

#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 700);
    window.show();
    QMetaObject::invokeMethod(
        &window,
        [] {
            using namespace std::chrono;
            const long long at =
                duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
            std::printf("%lld\n", at);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    return app.exec();
}
