#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/async_query.h"
#include "platform/db/session.h"
#include "platform/report/data_cursor.h"

namespace report {

// A statement's rows read with `COPY (statement) TO STDOUT`, for a reader
// that takes every row in order and lays out no page (the CSV of the data
// alone). The server may run a copy's statement in parallel, as it never
// runs a cursor's, and sends the rows as it makes them; they are taken in
// pieces as they come, so memory holds a piece, not the result.
//
// The copy runs in a read-only repeatable-read transaction of its own (or
// the caller's, where the session is in one) that lasts until close():
// first() reads again from the start with another copy in the same
// transaction, so every read sees one snapshot.
//
// COPY takes no parameters. The statement is described first (its columns
// and the types the server gives its parameters), and each $n becomes its
// value as a literal (Session::quoteLiteral) cast to that type.
//
// Each wait goes through the session (Session::readCopy): the windows keep
// painting, `cancelled` is asked while the rows come and a true answer
// stops the copy. A failed, timed-out or cancelled read throws db::Error
// from the constructor, first() or next(), after which the cursor has no
// current row. Values, exact texts and raw fields are those of
// ResultCursor over the same rows.
struct CopyOptions {
    int timeoutMs = 0;                // the limit on each wait for rows; <= 0 the session's
    std::function<bool()> cancelled;  // a true answer stops the copy
};

class CopyCursor final : public DataCursor {
public:
    // Describes `select` (one SELECT or WITH statement; a trailing
    // semicolon is dropped), starts its copy and waits for its first rows.
    // Throws db::Error, leaving no transaction of its own behind.
    CopyCursor(db::Session& session, const QString& select, const db::Params& params = {},
               CopyOptions options = {});
    ~CopyCursor() override;
    CopyCursor(const CopyCursor&) = delete;
    CopyCursor& operator=(const CopyCursor&) = delete;

    // Stops a copy still running and ends the cursor's own transaction;
    // further reads find no rows. A failure is not reported: a lost
    // connection took the transaction with it.
    void close();
    bool isOpen() const { return open_; }
    // The COPY statement as sent, the values in place of the parameters.
    QString copyStatement() const { return copySql_; }

    QStringList fieldNames() const override { return fields_; }
    bool first() override;
    bool next() override;
    QVariant value(int field) const override;
    bool exactText(int field, QString* text) const override;
    bool rawField(int field, RawField* out) const override;

private:
    // Sends the copy from the first row.
    void start();
    // Takes the next piece of rows; false once the copy has ended.
    bool readPiece();
    // The next line of the piece is the current row; false at the end.
    bool readRow();
    // Splits the line [from, to) into the row's fields.
    void splitRow(const char* from, const char* to);
    void lose();
    bool onRow() const { return onRow_; }

    db::Session& session_;
    CopyOptions options_;
    QString copySql_;
    QStringList fields_;
    std::vector<unsigned> types_;
    std::vector<RawField::Kind> kinds_;
    bool open_ = false;
    bool ownTransaction_ = false;           // BEGIN and its end are the cursor's
    std::unique_ptr<db::AsyncQuery> copy_;  // the copy running, until its end
    bool taken_ = false;                    // rows of this copy have been read
    bool onRow_ = false;
    QByteArray piece_;   // rows as they came, in the COPY text form
    qsizetype pos_ = 0;  // the next line's start in piece_
    // The current row: each field's bytes, in piece_ or, where the copy
    // escaped some of them, in decoded_.
    std::vector<RawField> row_;
    QByteArray decoded_;
};

}  // namespace report
