#include "remote_client/dashboards/Dashboard_Reader.h"

#include <QCryptographicHash>
#include <QTimer>

void Dashboard_Reader::start(db::Session& session, const Dashboard_Statement& statement, Rows rows,
                             Failure failed) {
    close();
    db::AsyncQuery* query = nullptr;
    try {
        if (statement.prepared) {
            // Named after its text, so each distinct statement is prepared
            // once on each connection, with one plan for every range: planned
            // at the first read, months outside the range skipped when the
            // plan starts. (Left to the server, a sixth run of a statement
            // planned it afresh for all months at once, about 5 ms.)
            if (name_.isEmpty() || namedSql_ != statement.sql) {
                name_ = QStringLiteral("dash_") +
                        QString::fromLatin1(QCryptographicHash::hash(statement.sql.toUtf8(),
                                                                     QCryptographicHash::Sha1)
                                                .toHex()
                                                .left(20));
                namedSql_ = statement.sql;
            }
            query = session.execAsync(
                db::PreparedStatement(name_, statement.sql, db::PreparedStatement::Plan::Generic),
                statement.params);
        } else {
            query = session.execAsync(statement.sql, statement.params);
        }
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
