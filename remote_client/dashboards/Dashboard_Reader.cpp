#include "remote_client/dashboards/Dashboard_Reader.h"

#include <QTimer>

void Dashboard_Reader::start(db::Session& session, const Dashboard_Statement& statement, Rows rows,
                             Failure failed) {
    close();
    db::AsyncQuery* query = nullptr;
    try {
        query = session.execAsync(statement.sql, statement.params);
    } catch (const db::Error& e) {
        // Reported from the event loop like any other failure.
        QTimer::singleShot(0, this, [this, e, failed] {
            if (failed) failed(e);
            emit finished();
        });
        return;
    }
    query->setParent(this);
    query_ = query;
    connect(query, &db::AsyncQuery::done, this, [this, query, rows, failed] {
        if (query_ != query) return;
        query_ = nullptr;
        if (query->result()) {
            if (rows) rows(*query->result());
        } else if (query->error()) {
            if (failed) failed(*query->error());
        }
        query->deleteLater();
        emit finished();
    });
}

void Dashboard_Reader::close() {
    if (db::AsyncQuery* q = query_.data()) {
        query_ = nullptr;
        delete q;  // stops the statement
    }
}
