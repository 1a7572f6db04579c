#include "platform/report/copy_cursor.h"

#include <cstring>

#include "platform/db/statement_text.h"
#include "platform/report/result_cursor.h"

namespace report {

namespace {

int octal(char c) {
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One field of the COPY text form, its backslash escapes undone, written
// to `out`; the bytes written.
int unescape(const char* s, int n, char* out) {
    int w = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[i];
        if (c != '\\' || i + 1 == n) {
            out[w++] = c;
            continue;
        }
        const char e = s[++i];
        switch (e) {
            case 'b':
                out[w++] = '\b';
                break;
            case 'f':
                out[w++] = '\f';
                break;
            case 'n':
                out[w++] = '\n';
                break;
            case 'r':
                out[w++] = '\r';
                break;
            case 't':
                out[w++] = '\t';
                break;
            case 'v':
                out[w++] = '\v';
                break;
            case 'x': {
                // \xh or \xhh; a lone \x is an x.
                int v = i + 1 < n ? hex(s[i + 1]) : -1;
                if (v < 0) {
                    out[w++] = 'x';
                    break;
                }
                ++i;
                if (i + 1 < n && hex(s[i + 1]) >= 0) v = v * 16 + hex(s[++i]);
                out[w++] = static_cast<char>(v);
                break;
            }
            default:
                if (octal(e) >= 0) {
                    // \o, \oo or \ooo.
                    int v = octal(e);
                    for (int k = 0; k < 2 && i + 1 < n && octal(s[i + 1]) >= 0; ++k)
                        v = v * 8 + octal(s[++i]);
                    out[w++] = static_cast<char>(v & 0xFF);
                } else {
                    // \\ and any other character stand for themselves.
                    out[w++] = e;
                }
        }
    }
    return w;
}

}  // namespace

CopyCursor::CopyCursor(db::Session& session, const QString& select, const db::Params& params,
                       CopyOptions options)
    : session_(session), options_(std::move(options)) {
    QString body = select.trimmed();
    while (body.endsWith(QLatin1Char(';'))) body.chop(1);
    ownTransaction_ = !session_.inTransaction();
    open_ = true;
    try {
        if (ownTransaction_)
            session_.execWaiting(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"),
                                 {}, options_.timeoutMs, options_.cancelled);
        const db::Result described =
            session_.describe(body, options_.timeoutMs, options_.cancelled);
        fields_ = described.columnNames();
        for (int c = 0; c < described.columns(); ++c) {
            types_.push_back(described.typeOid(c));
            kinds_.push_back(rawFieldKind(types_.back()));
        }
        // Each parameter's type by the name the server reads back.
        const QList<unsigned> parameterTypes = described.parameterTypes();
        QStringList typeNames;
        if (!parameterTypes.isEmpty()) {
            QStringList oids;
            for (const unsigned t : parameterTypes) oids << QString::number(t);
            const db::Result names = session_.execWaiting(
                QStringLiteral("SELECT format_type(t, NULL) "
                               "FROM unnest($1::oid[]) WITH ORDINALITY AS p(t, n) ORDER BY n"),
                {oids}, options_.timeoutMs, options_.cancelled);
            for (int r = 0; r < names.rows(); ++r) typeNames << names.text(r, 0);
        }
        const std::optional<QString> code = db::statementCode(body);
        if (!code) throw db::Error(QStringLiteral("The statement's text does not end."));
        std::optional<QString> missing;
        const std::optional<QString> bound =
            db::replaceParameters(body, *code, [&](int number) -> std::optional<QString> {
                if (number < 1 || number > params.size() || number > typeNames.size()) {
                    missing = QStringLiteral("$%1").arg(number);
                    return std::nullopt;
                }
                bool null = false;
                const QByteArray text = db::Session::paramText(params[number - 1], &null);
                const QString literal = null ? QStringLiteral("NULL") : session_.quoteLiteral(text);
                return QStringLiteral("(%1::%2)").arg(literal, typeNames[number - 1]);
            });
        if (!bound)
            throw db::Error(
                QStringLiteral("The statement reads the parameter %1, which it was not given.")
                    .arg(missing.value_or(QString())));
        // On a line of its own: the statement may end in a line comment.
        copySql_ = QStringLiteral("COPY (") + *bound + QStringLiteral("\n) TO STDOUT");
        start();
        // The statement's start, or its failure there, before the caller
        // goes on.
        readPiece();
    } catch (...) {
        close();
        throw;
    }
}

CopyCursor::~CopyCursor() {
    close();
}

void CopyCursor::close() {
    if (!open_) return;
    open_ = false;
    lose();
    // A stopped copy may still be ending on the server, where the session
    // cannot yet tell a transaction is open: ended either way.
    if (ownTransaction_) {
        try {
            session_.execWaiting(QStringLiteral("ROLLBACK"), {}, options_.timeoutMs);
        } catch (const db::Error&) {
        }
    }
}

void CopyCursor::lose() {
    // A copy still running is stopped.
    copy_.reset();
    onRow_ = false;
    piece_.clear();
    pos_ = 0;
}

void CopyCursor::start() {
    piece_.clear();
    pos_ = 0;
    taken_ = false;
    copy_.reset(session_.copyOutAsync(copySql_, options_.timeoutMs));
    session_.sendQueued();
}

bool CopyCursor::readPiece() {
    if (!copy_) return false;
    try {
        if (session_.readCopy(*copy_, &piece_, options_.cancelled)) return true;
    } catch (...) {
        lose();
        throw;
    }
    copy_.reset();
    return false;
}

bool CopyCursor::readRow() {
    onRow_ = false;
    if (pos_ >= piece_.size()) {
        piece_.resize(0);
        pos_ = 0;
        if (!readPiece()) return false;
    }
    const char* begin = piece_.constData() + pos_;
    const char* end = piece_.constData() + piece_.size();
    const char* line = static_cast<const char*>(std::memchr(begin, '\n', size_t(end - begin)));
    if (!line) {
        // Every row of a copy comes whole, ended by its newline.
        lose();
        throw db::Error(QStringLiteral("The database server sent a row that does not end."));
    }
    splitRow(begin, line);
    pos_ = line + 1 - piece_.constData();
    onRow_ = true;
    return true;
}

void CopyCursor::splitRow(const char* from, const char* to) {
    const size_t columns = types_.size();
    row_.resize(columns);
    const bool escaped = std::memchr(from, '\\', size_t(to - from)) != nullptr;
    if (escaped && decoded_.size() < to - from) decoded_.resize(to - from);
    int written = 0;
    size_t c = 0;
    const char* field = from;
    for (;;) {
        const char* tab = static_cast<const char*>(std::memchr(field, '\t', size_t(to - field)));
        const char* fieldEnd = tab ? tab : to;
        const int n = int(fieldEnd - field);
        if (c >= columns) break;
        RawField& f = row_[c];
        if (n == 2 && field[0] == '\\' && field[1] == 'N') {
            f.kind = RawField::Kind::Null;
            f.data = nullptr;
            f.size = 0;
        } else {
            f.kind = kinds_[c];
            if (escaped && std::memchr(field, '\\', size_t(n))) {
                // Decoded text never grows: it fits where the line did.
                char* out = decoded_.data() + written;
                f.size = unescape(field, n, out);
                f.data = out;
                written += f.size;
            } else {
                f.data = field;
                f.size = n;
            }
        }
        ++c;
        if (!tab) break;
        field = tab + 1;
    }
    if (c != columns) {
        lose();
        throw db::Error(
            QStringLiteral("The database server sent a row of %1 fields for %2 columns.")
                .arg(c)
                .arg(columns));
    }
}

bool CopyCursor::first() {
    if (!open_) return false;
    if (taken_) {
        // Rows of this copy have been read: the rest of it is taken in (a
        // copy stopped half-way would end the transaction and its
        // snapshot), and another starts from the first row. Until then the
        // copy's first rows wait where they came.
        if (copy_) {
            onRow_ = false;
            piece_.resize(0);
            pos_ = 0;
            while (readPiece()) piece_.resize(0);
        }
        start();
    }
    taken_ = true;
    return readRow();
}

bool CopyCursor::next() {
    if (!open_) return false;
    if (!taken_) return first();
    if (!onRow_) return false;
    return readRow();
}

QVariant CopyCursor::value(int field) const {
    if (!onRow_ || field < 0 || size_t(field) >= row_.size()) return {};
    const RawField& f = row_[size_t(field)];
    if (f.kind == RawField::Kind::Null) return {};
    return db::Result::wallClockValueOfText(types_[size_t(field)], f.data, f.size);
}

bool CopyCursor::exactText(int field, QString* text) const {
    // The decimal types only (read as doubles); no number is parsed here.
    if (!onRow_ || field < 0 || size_t(field) >= row_.size()) return false;
    const RawField& f = row_[size_t(field)];
    if (f.kind == RawField::Kind::Null || !db::Result::isDecimalType(types_[size_t(field)]))
        return false;
    *text = QString::fromUtf8(f.data, f.size);
    return true;
}

bool CopyCursor::rawField(int field, RawField* out) const {
    if (!onRow_ || field < 0 || size_t(field) >= row_.size()) return false;
    *out = row_[size_t(field)];
    return true;
}

}  // namespace report
