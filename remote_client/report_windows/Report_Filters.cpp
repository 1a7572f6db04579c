/*
 * Turns the report filters into SQL and supplies the queries behind the check lists. The condition
 * builders append their values to a Params list shared by the caller and number their placeholders
 * from its new size, so the fragments must be joined into one statement that runs with that same
 * list. Typed text travels as bound parameters, while column and table names are put into the SQL
 * as they are. The ranking script is a series of statements that depend on each other's work
 * tables and must run in order.
 */
#include "remote_client/report_windows/Report_Filters.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

// The value is appended before the placeholder is numbered, so params.size() is its own 1-based
// position. With two parameters already present, "011*" adds "011" as the third and returns " AND
// starts_with(<column>, $3::text)". An empty result leaves params untouched.
QString Number_Search_Condition(const QString& text, const QString& column, db::Params& params) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) return {};
    // Only the first "*" counts: "01*23*" searches for the prefix "01" and ignores the rest.
    const int star = typed.indexOf(QLatin1Char('*'));
    // Compared as plain text, so "%" and "_" are digits like any other.
    if (star < 0) {
        params << typed;
        // The same parameter is used twice, for the length and for the comparison: "4567" is
        // compared with the last four characters of the column.
        return QStringLiteral(" AND right(%1, char_length($%2::text)) = $%2::text")
            .arg(column)
            .arg(params.size());
    }
    const QString prefix = typed.left(star);
    // A leading "*" leaves no prefix, so "*123" sets no condition, just as "*" does.
    if (prefix.isEmpty()) return {};
    params << prefix;
    return QStringLiteral(" AND starts_with(%1, $%2::text)").arg(column).arg(params.size());
}

Report_Call_Types::Report_Call_Types(QWidget* parent)
    : QGroupBox(QStringLiteral("  Filter Report by  "), parent) {
    auto* layout = new QVBoxLayout(this);
    // Takes the member pointer by reference, so creating the box also fills the field that
    // Checked_Types reads later.
    const auto box = [&](QCheckBox*& b, const char* name, const char* caption) {
        b = new QCheckBox(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setChecked(true);
        layout->addWidget(b);
    };
    box(chkIn, "chkIn", "Incoming Calls");
    box(chkInTrf, "chkInTrf", "Incoming Transfered Calls");
    box(chkOut, "chkOut", "Outgoing Calls");
    box(chkOutTrf, "chkOutTrf", "Outgoing Transfered Calls");
    box(chkUn, "chkUn", "Unanswered Calls");
}

QStringList Report_Call_Types::Checked_Types() const {
    QStringList types;
    if (chkIn->isChecked()) types << QStringLiteral("I");
    if (chkInTrf->isChecked()) types << QStringLiteral("IT");
    if (chkOut->isChecked()) types << QStringLiteral("O");
    if (chkOutTrf->isChecked()) types << QStringLiteral("OT");
    if (chkUn->isChecked()) types << QStringLiteral("U");
    return types;
}

// All five ticked is not the same as none ticked: five still restrict the rows to these five
// codes, while none adds no condition and lets any other code or a NULL through.
QString Report_Call_Types::Condition(db::Params& params) const {
    const QStringList types = Checked_Types();
    if (types.isEmpty()) return {};
    // The whole list goes in as one array parameter, so the placeholder count grows by one however
    // many boxes are ticked.
    params << types;
    return QStringLiteral(" AND CallType = ANY($%1::text[])").arg(params.size());
}

Report_Call_Options::Report_Call_Options(QWidget* parent)
    : QGroupBox(QStringLiteral("  Call Options "), parent) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Cost Greater:"), this), 0, 0);
    edtCallCost = new QLineEdit(QStringLiteral("R 0.00"), this);
    edtCallCost->setObjectName(QStringLiteral("edtCallCost"));
    edtCallCost->setMaxLength(15);
    grid->addWidget(edtCallCost, 0, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Duration Greater:"), this), 1, 0);
    auto* duration = new QHBoxLayout;
    // Creates one two-digit field and its label. The length limit matches the two digits
    // Duration_Field_Value accepts, and the order of the calls below is the order on screen.
    const auto field = [&](QLineEdit*& e, const char* name, const char* label) {
        e = new QLineEdit(QStringLiteral("00"), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(2);
        e->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
        duration->addWidget(e);
        duration->addWidget(new QLabel(QString::fromLatin1(label), this));
    };
    field(ovcHours, "ovcHours", "(hh)");
    field(ovcMinutes, "ovcMinutes", ":(mm)");
    field(ovcSeconds, "ovcSeconds", ":(ss)");
    duration->addStretch(1);
    grid->addLayout(duration, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("(Hours:Minutes:Seconds)"), this), 2, 1, 1, 3);

    rdoAND = new QRadioButton(QStringLiteral("AND"), this);
    rdoAND->setObjectName(QStringLiteral("rdoAND"));
    // Radio buttons under one parent exclude each other, so ticking AND here is enough to give the
    // pair a valid starting choice.
    rdoAND->setChecked(true);
    rdoOR = new QRadioButton(QStringLiteral("OR"), this);
    rdoOR->setObjectName(QStringLiteral("rdoOR"));
    grid->addWidget(rdoAND, 3, 1);
    grid->addWidget(rdoOR, 3, 2);
}

// Strips leading characters up to the first digit, sign or point, so "R 5.00" becomes "5.00".
// Anything after the amount is kept and left for Money::parse to judge.
std::optional<db::Money> Cost_Greater_Amount(const QString& typed) {
    QString text = typed.trimmed();
    // The edit shows the amount as "R 0.00"; the symbol is not part of it.
    while (!text.isEmpty() && !text.front().isDigit() && text.front() != u'-' &&
           text.front() != u'.' && text.front() != u'+')
        text.remove(0, 1);
    return db::Money::parse(text);
}

std::optional<int> Duration_Field_Value(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty() || text.size() > 2) return std::nullopt;
    // Compares with "0" to "9" directly, which keeps out signs and the digits of other scripts.
    // There is no upper limit of 59: "75" gives 75.
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    return text.toInt();
}

db::Money Report_Call_Options::Cost() const {
    return Cost_Greater_Amount(edtCallCost->text()).value_or(db::Money());
}

// 01:30:05 gives 3600 + 1800 + 5 = 5405, and 75 in the minutes field counts as 4500 seconds.
qint64 Report_Call_Options::Seconds() const {
    const auto whole = [](const QLineEdit* e) {
        return qint64(Duration_Field_Value(e->text()).value_or(0));
    };
    return whole(ovcHours) * 3600 + whole(ovcMinutes) * 60 + whole(ovcSeconds);
}

// Both values are appended first, cost then duration, so with three parameters already there n is
// 5 and the placeholders are $4 and $5. The brackets keep an OR from loosening the conditions
// joined before it. Fields left at zero still take part: with OR, a zero cost lets through each
// row whose cost is not negative, whatever its duration.
QString Report_Call_Options::Condition(db::Params& params) const {
    params << Cost().toText() << Seconds();
    const int n = static_cast<int>(params.size());
    return QStringLiteral(" AND (CallCost >= $%1::numeric %2 Duration >= $%3::bigint)")
        .arg(n - 1)
        .arg(rdoOR->isChecked() ? QStringLiteral("OR") : QStringLiteral("AND"))
        .arg(n);
}

// Leaves the cost and the AND/OR choice as they are.
void Report_Call_Options::Reset_Duration() {
    ovcHours->setText(QStringLiteral("00"));
    ovcMinutes->setText(QStringLiteral("00"));
    ovcSeconds->setText(QStringLiteral("00"));
}

// Rank runs on across all keys, so MinRank turns it into a place within the key: if a key's rows
// are numbered 4 to 6, row 5 gets 5 - 4 + 1 = 2. Key and number are coalesced to '' in the copy,
// since a NULL key would never match in the final join. Grouping also takes in both name columns,
// so one number stored with two destination names fills two places. Only the copy statement
// contains `where`, so only it receives params.
QList<Report_Statement> Top_Rank_Script(const Top_Rank_Names& names, const QString& n,
                                        const QString& where, const db::Params& params) {
    bool ok = false;
    const QString typed = n.trimmed();
    const qint64 count = typed.toLongLong(&ok);
    // toLongLong would accept a leading "+", so it is refused separately. Empty text fails the
    // conversion and is refused too, while 0 is accepted and returns no rows.
    if (!ok || count < 0 || typed.startsWith(u'+'))
        throw Report_Build_Error(QStringLiteral("\"%1\" is not a whole number").arg(typed));
    const QString key = names.keyColumn, name = names.nameColumn;
    // The {WORK:...} markers are replaced by the run's real table names before execution. That
    // replacement matches only letters, digits and underscores, so the table names given here must
    // keep to those.
    const QString copy = QStringLiteral("{WORK:%1}").arg(names.copyTable);
    const QString group = QStringLiteral("{WORK:%1}").arg(names.groupTable);
    // Only the columns the ranking reads travel into the copy.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS %1, %2, {WORK:tmp}, {WORK:minrank}").arg(copy, group),
         {}},
        {QStringLiteral("CREATE TEMP TABLE %1 AS SELECT COALESCE(%2, '') AS %2, %3, "
                        "COALESCE(NumberOut, '') AS NumberOut, DestinationName, CallType, "
                        "CallCost FROM TelephoneCalls WHERE %4")
             .arg(copy, key, name, where),
         params},
        {QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2, %3, NumberOut, DestinationName, "
                        "COUNT(*) AS Total1, SUM(CallCost) AS CallCost1 FROM %4 "
                        "WHERE CallType IN ('O', 'OT') "
                        "GROUP BY %2, NumberOut, DestinationName, %3")
             .arg(group, key, name, copy),
         {}},
        // Equal counts go by the dialled number, so the N-th place is never shared.
        {QStringLiteral("CREATE TEMP TABLE {WORK:tmp} AS SELECT row_number() OVER (ORDER BY %1, "
                        "Total1 DESC, NumberOut, DestinationName, %2) AS Rank, %1, %2, Total1, "
                        "CallCost1, NumberOut, DestinationName FROM %3")
             .arg(key, name, group),
         {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:minrank} AS SELECT %1, MIN(Rank) AS MinRank "
                        "FROM {WORK:tmp} GROUP BY %1")
             .arg(key),
         {}},
        {QStringLiteral("CREATE INDEX ON {WORK:minrank} (%1)").arg(key), {}},
        {QStringLiteral("SELECT t.%1 AS \"%1\", t.%2 AS \"%2\", t.Total1 AS \"Total1\", "
                        "t.CallCost1 AS \"CallCost1\", t.NumberOut AS \"NumberOut\", "
                        "t.DestinationName AS \"DestinationName\", "
                        "t.Rank - m.MinRank + 1 AS \"Rank\" FROM {WORK:tmp} t "
                        "JOIN {WORK:minrank} m ON m.%1 = t.%1 "
                        "WHERE t.Rank - m.MinRank + 1 <= %3 ORDER BY t.Rank")
             .arg(key, name)
             .arg(count),
         {}},
    };
}

// COALESCE keeps an extension without names in the list, because joining a NULL would turn its
// whole line into NULL.
Report_Check_List::Source Extension_List(const QString& logSource) {
    Report_Check_List::Source s;
    s.sql = QStringLiteral(
        "SELECT Number || ' - ' || COALESCE(FirstName, '') || ' ' || COALESCE(LastName, ''), "
        "Number FROM Extensions ORDER BY Number");
    // The key is cut from the displayed line, so Number has to stay at its front: "201 - First
    // Last" gives "201".
    s.keyBeforeDash = true;
    s.logSource = logSource;
    s.routine = QStringLiteral("Populate_ExtensionList()");
    return s;
}

Report_Check_List::Source Department_List() {
    Report_Check_List::Source s;
    s.sql = QStringLiteral(
        "SELECT COALESCE(Division_Name, ''), COALESCE(Department_Number, ''), "
        "COALESCE(Department_Name, ''), DepartmentID FROM Departments ORDER BY DepartmentID");
    s.line = [](const db::Result& r, int row, int) -> std::optional<QString> {
        const QString name = r.text(row, 2).isEmpty() ? QStringLiteral("????") : r.text(row, 2);
        return u'[' + r.text(row, 0) + QStringLiteral("] - ") + r.text(row, 1) +
               QStringLiteral(" - ") + name;
    };
    s.keyColumn = 3;
    s.logSource = QStringLiteral("frmReport_DepDetailed");
    s.routine = QStringLiteral("Populate_DepartmentList()");
    return s;
}

namespace {
// Shared by the PIN and account code lists. Table and column go into the SQL as plain text, so
// they must be fixed names and not user input.
Report_Check_List::Source Confidential_List(const QString& table, const QString& column) {
    Report_Check_List::Source s;
    s.sql = QStringLiteral(
                "SELECT %1, COALESCE(FirstName, ''), COALESCE(LastName, '') FROM %2 ORDER BY %1")
                .arg(column, table);
    // The level is handed on with each row, so Confidential_Line decides what that level gets to
    // see.
    s.line = [](const db::Result& r, int row, int level) {
        return Report_Check_List::Confidential_Line(r.text(row, 0), r.text(row, 1), r.text(row, 2),
                                                    level);
    };
    // The key comes from the queried code column and not from the built line, so it does not
    // depend on how the line is shown.
    s.keyColumn = 0;
    return s;
}
}  // namespace

Report_Check_List::Source Pin_Number_List() {
    // The shared builder leaves logSource and routine unset, so each list fills in its own.
    Report_Check_List::Source s =
        Confidential_List(QStringLiteral("PinNumbers"), QStringLiteral("Number"));
    s.logSource = QStringLiteral("frmReport_PinDetail");
    s.routine = QStringLiteral("Populate_PinNumberList()");
    return s;
}

// Differs from the PIN list only in its table, code column and log names; the line format and key
// rule are shared.
Report_Check_List::Source Account_Code_List() {
    Report_Check_List::Source s =
        Confidential_List(QStringLiteral("AccountCode"), QStringLiteral("Code"));
    s.logSource = QStringLiteral("frmReport_AccDetail");
    s.routine = QStringLiteral("Populate_AccCodeList()");
    return s;
}
