#pragma once

#include <QObject>
#include <QString>
#include <functional>

class AppContext;
namespace db {
class AsyncQuery;
}

// Owns the run's one connection to the server and reads the settings tables
// once at start.
class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(AppContext& context, QObject* parent = nullptr);
    ~TDataModule1() override;

    // Reads the server address, connects in five guarded stages, checks the
    // release and runs the loaders. Sets Connect_Failed or Release_Too_Old;
    // a failed stage shows its message box.
    void DataModuleCreate();

    bool Load_Help_Info();
    bool Load_LiveDisplay_Settings();
    void Load_LiveDisplay_Widths();
    bool Load_System_Details();
    void Load_MyCalls_Display();
    void Load_MyCalls_SQL();

    static constexpr int Minimum_Release = 16;

    // The stage messages.
    static QString Stage_Message(char stage);
    // What the user is told once when a reconnect lands on another server
    // of the list (`server` as "host:port").
    static QString Server_Changed_Message(const QString& server);

private:
    // A reconnect to another server of the list: Server_IP follows it, the session log says where
    // to, and the user is told once.
    void Watch_Server_Changes();
    void Server_Changed(const QString& server);

    AppContext& context_;
    bool watching_ = false;
};

// The number of calls on the server, for the status bar; 0 (and an
// Exceptions row) when the count fails.
qint64 Get_Database_Records(AppContext& context);

// The same count without waiting for it: at millions of calls an exact count
// takes seconds. It runs on a short-lived connection of its own, on a thread
// of its own, so that the session's statements (the first click's) never
// queue behind it. `arrived` gets the figure from the event loop; a failure
// is logged as above and `arrived` is not called. The running count belongs
// to `owner` (deleting it stops the count and closes its connection); null
// when the session is not open.
QObject* Request_Database_Records(AppContext& context, QObject* owner,
                                  std::function<void(qint64)> arrived);
