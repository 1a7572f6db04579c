/*
 * Describes the report that holds one carrier bill against the recorded calls, and reads the
 * bill's number out of typed text. Bill_Reports hands out the definition, whose script runs later
 * with the user's choices. The script gets the number through Bill_Number, throws if there is
 * none, and otherwise builds a single SQL statement with the number as its one bound value. That
 * statement joins the fixed list of sections to the rows found for them, so the section numbers in
 * Sections, in the row query and in the counts have to agree.
 */
#include "remote_client/report_definitions/Report_Definitions.h"

namespace {

// The sections of the reconciliation, in the order the report prints them;
// the summary first, on a page of its own.
const char* const Sections =
    "(VALUES (1, 'Summary'), (2, 'Lines billed at another cost than ours'), "
    "(3, 'Duplicate lines'), (4, 'Lines with no call'), (5, 'Calls with no line')) "
    "AS s(Section, Section_Title)";

// One carrier's bill held against the calls: a summary page (the bill, its
// counts and totals, and the totals per trunk and per rate), then a section
// for each kind of difference. One row set for all: each row names its
// section, an empty section has one row of kind "none", and every row
// carries the bill's own figures for the title.
Report_Definition Bill_Check() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_BillCheck");
    d.runnerName = QStringLiteral("bill-check");
    // The arguments after the template and the parameter words come as two triples: number, text
    // and source for a good run (830), then the same three for a failed one (831). The parameter
    // words leave out DateTimeRange because the script never reads c.range; the bill alone decides
    // which rows come back.
    d.info =
        Report_Info(QStringLiteral("frmReport_BillCheck"), QStringLiteral("Carrier Bill Check"),
                    QStringLiteral("Report_BillCheck.fr3"), QStringLiteral("CompanyName"), 830,
                    QStringLiteral("Report: Carrier Bill Check Generated OK. "),
                    QStringLiteral("frmReport_BillCheck.ReportRun(...)"), 831,
                    QStringLiteral("Report: Carrier Bill Check Generated Failed. "),
                    QStringLiteral("frmReport_BillCheck.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Carrier Bill Check");
    d.controls.bill = true;
    d.controls.width = 420;
    d.controls.height = 200;
    // Four SELECTs are stacked by UNION ALL. Columns are matched by position and take their names
    // from the first SELECT, so a new column must go in at the same place in all four. Unmatched
    // lines split by Reason: 'duplicate' goes to section 3, all else to 4. An unbilled call has
    // nothing billed, so its difference is minus our cost: a call of 1.20 shows -1.20.
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        // Bill_Number gives no value for empty text, a sign, letters or zero, so the throw below
        // comes before any SQL is put together.
        const std::optional<qint64> bill = Bill_Number(c.bill);
        if (!bill) throw Report_Build_Error(QStringLiteral("Choose the bill to check."));
        // Money is rounded to the cent here, once, so what the pages print
        // and the data file holds are the same figures; a difference is the
        // billed amount less our cost.
        const QString rows = QStringLiteral(
            "SELECT 1 AS Section, CASE t.Group_Kind WHEN 'bill' THEN 0 WHEN 'trunk' THEN 1 "
            "       ELSE 2 END AS Sort, t.Group_Kind AS Row_Kind, t.Group_Name, t.Lines, "
            "       t.Matched, round(t.Billed, 2) AS Billed, t.Our_Cost, "
            "       round(t.Difference, 2) AS Difference, t.Difference_Percent, "
            "       NULL::integer AS Line_Number, NULL::timestamp AS Call_Time, "
            "       NULL::timestamp AS Carrier_Time, NULL::text AS Number, "
            "       NULL::integer AS Duration, NULL::text AS Rate, NULL::text AS Note, "
            "       NULL::bigint AS Call_ID "
            "FROM Bill_Totals($1) t "
            "UNION ALL "
            "SELECT 2, 0, 'line', '', NULL, NULL, round(m.Amount, 2), m.Our_Cost, "
            "       round(m.Cost_Difference, 2), "
            "       CASE WHEN m.Our_Cost <> 0 "
            "            THEN round(m.Cost_Difference * 100 / m.Our_Cost, 2) END, "
            "       m.Line_Number, m.Call_Time, m.Carrier_Time, m.NumberOut, m.Duration, "
            "       m.Rate_Name, 'call ' || m.TelephoneCallID || ', ext ' || m.Extension "
            "           || CASE WHEN m.Time_Skew <> 0 THEN ', ' || m.Time_Skew || ' s' "
            "                   ELSE '' END, m.TelephoneCallID "
            "FROM Bill_Matched_Lines($1) m WHERE m.Cost_Difference <> 0 "
            "UNION ALL "
            "SELECT CASE u.Reason WHEN 'duplicate' THEN 3 ELSE 4 END, 0, 'line', '', NULL, "
            "       NULL, round(u.Amount, 2), NULL, round(u.Amount, 2), NULL, u.Line_Number, "
            "       u.Call_Time, u.Carrier_Time, u.NumberOut, u.Duration, u.Rate_Name, "
            "       CASE WHEN u.Billed_By IS NOT NULL THEN 'as line ' || u.Billed_By "
            "            ELSE '' END, NULL "
            "FROM Bill_Unmatched_Lines($1) u "
            "UNION ALL "
            "SELECT 5, 0, 'call', '', NULL, NULL, NULL, n.Our_Cost, -n.Our_Cost, NULL, NULL, "
            "       n.CallDateTime, NULL, n.NumberOut, n.Duration, n.DestinationName, "
            "       'call ' || n.TelephoneCallID || ', ext ' || n.Extension, n.TelephoneCallID "
            "FROM Bill_Unbilled_Calls($1) n");
        // Three named queries feed the result: b is the bill with its format, r the rows above, k
        // the counts per section. k is an aggregate without GROUP BY, so it gives one row even
        // when r is empty, and the CROSS JOIN with it loses nothing. b has no row for an unknown
        // bill or a missing format, and then the whole result is empty. The LEFT JOIN keeps a
        // section without rows. Percentages in r are NULL where our cost is 0, which avoids a
        // division by zero; a difference of 0.50 on a cost of 2.00 gives 25.00.
        const QString sql =
            QStringLiteral(
                "WITH b AS ("
                "  SELECT b.Bill_ID, b.File_Name, b.Format_Name, b.TrunkNumber, b.Imported_At, "
                "         b.Imported_By, b.Matched_At, b.Period_From, b.Period_To, "
                "         f.Time_Zone, current_setting('TimeZone') AS Our_Zone, "
                "         f.Time_Tolerance, f.Duration_Tolerance, f.Amount_Includes_VAT, "
                "         EXISTS (SELECT 1 FROM Bill_Lines l WHERE l.Bill_ID = b.Bill_ID "
                "                 AND l.Carrier_Time <> l.Call_Time)::integer AS Zones_Differ "
                "  FROM Bills b JOIN Bill_Formats f ON f.Format_Name = b.Format_Name "
                "  WHERE b.Bill_ID = $1), "
                "r AS (") +
            rows +
            QStringLiteral(
                "), "
                "k AS (SELECT count(*) FILTER (WHERE Section = 2) AS Repriced, "
                "             count(*) FILTER (WHERE Section = 3) AS Duplicates, "
                "             count(*) FILTER (WHERE Section = 4) AS No_Call, "
                "             count(*) FILTER (WHERE Section = 5) AS Unbilled, "
                "             coalesce(sum(Our_Cost) FILTER (WHERE Section = 5), 0) "
                "                 AS Unbilled_Cost "
                "      FROM r) "
                "SELECT s.Section AS \"Section\", s.Section_Title AS \"Section_Title\", "
                "       coalesce(r.Row_Kind, 'none') AS \"Row_Kind\", "
                "       r.Group_Name AS \"Group_Name\", r.Lines AS \"Lines\", "
                "       r.Matched AS \"Matched\", r.Billed AS \"Billed\", "
                "       r.Our_Cost AS \"Our_Cost\", r.Difference AS \"Difference\", "
                "       r.Difference_Percent AS \"Difference_Percent\", "
                "       r.Line_Number AS \"Line_Number\", r.Call_Time AS \"Call_Time\", "
                "       r.Carrier_Time AS \"Carrier_Time\", r.Number AS \"Number\", "
                "       r.Duration AS \"Duration\", r.Rate AS \"Rate\", r.Note AS \"Note\", "
                "       b.Bill_ID AS \"Bill_ID\", b.File_Name AS \"File_Name\", "
                "       b.Format_Name AS \"Format_Name\", b.TrunkNumber AS \"Bill_Trunk\", "
                "       b.Imported_At AS \"Imported_At\", b.Imported_By AS \"Imported_By\", "
                "       b.Matched_At AS \"Matched_At\", b.Period_From AS \"Period_From\", "
                "       b.Period_To AS \"Period_To\", b.Time_Zone AS \"Carrier_Zone\", "
                "       b.Our_Zone AS \"Our_Zone\", b.Zones_Differ AS \"Zones_Differ\", "
                "       b.Time_Tolerance AS \"Time_Tolerance\", "
                "       b.Duration_Tolerance AS \"Duration_Tolerance\", "
                "       CASE WHEN b.Amount_Includes_VAT THEN 'with VAT' ELSE 'without VAT' END "
                "           AS \"VAT_Basis\", "
                "       k.Repriced AS \"Repriced_Lines\", k.Duplicates AS \"Duplicate_Lines\", "
                "       k.No_Call AS \"No_Call_Lines\", k.Unbilled AS \"Unbilled_Calls\", "
                "       k.Unbilled_Cost AS \"Unbilled_Cost\" "
                "FROM ") +
            QString::fromLatin1(Sections) +
            QStringLiteral(
                " CROSS JOIN b CROSS JOIN k LEFT JOIN r ON r.Section = s.Section "
                "ORDER BY s.Section, r.Sort, r.Group_Name, r.Line_Number, r.Call_Time, r.Call_ID");
        // $1 stands in b and in each of the four row queries, yet one bound value serves them all.
        return {{sql, {*bill}}};
    };
    return d;
}

}  // namespace

// Reads a bill number from typed text and gives no value unless it is a whole number above zero. "
// 0042 " gives 42; "0", "-5", "12a" and empty text give nothing.
std::optional<qint64> Bill_Number(const QString& text) {
    const QString t = text.trimmed();
    // The largest qint64 has 19 digits, so at most 18 digits cannot overflow and the conversion
    // below needs no check of its own. Leading zeros count towards the 18.
    if (t.isEmpty() || t.size() > 18) return std::nullopt;
    // toLongLong would also take a leading sign, so the characters are checked first and only 0 to
    // 9 pass.
    for (const QChar ch : t)
        if (ch < u'0' || ch > u'9') return std::nullopt;
    const qint64 n = t.toLongLong();
    // Zero gets this far as "0" or "000" and is turned away here.
    return n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

QList<Report_Definition> Bill_Reports() {
    return {Bill_Check()};
}
