#pragma once

#include <QObject>
#include <QString>
#include <functional>

class AppContext;
class Start_Connection;
struct Start_Request;
namespace db {
class AsyncQuery;
class Result;
}  // namespace db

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
    //
    // The connection and the loaders' reads are made on a thread of their
    // own (Start_Connection); `begun` is one the program began earlier, while
    // its window was built. It is taken when it was begun for what the
    // session values and settings files give now (Start_Request_For), and
    // else given up and the start connects afresh.
    void DataModuleCreate(Start_Connection* begun = nullptr);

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
    // The loaders' rows taken into the records; the guarded ones say false
    // where they stopped.
    bool Apply_Help_Info(const db::Result& q);
    bool Apply_LiveDisplay_Settings(const db::Result& q);
    void Apply_LiveDisplay_Widths(const db::Result& q);
    bool Apply_System_Details(const db::Result& q);
    void Apply_MyCalls_Display(const db::Result& q);
    void Apply_MyCalls_SQL(const db::Result& q);

    // A reconnect to another server of the list: Server_IP follows it, the session log says where
    // to, and the user is told once.
    void Watch_Server_Changes();
    void Server_Changed(const QString& server);

    AppContext& context_;
    bool watching_ = false;
};

// What DataModuleCreate connects to and reads for the session values as
// they stand, the server address file read into them first: the program
// begins a Start_Connection with it as soon as it knows its folder.
Start_Request Start_Request_For(AppContext& context);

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
