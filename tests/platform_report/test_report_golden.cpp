// Every template shipped in reports/ laid out over its small dataset
// (tests/platform_report/golden/<name>.json) through the engine facade the
// report windows use, and compared line by line with the committed page dump
// (golden/<name>.ref.txt). A dataset may name variants (other answers of
// the window, or no rows at all), each with its own dump
// (golden/<name>.<variant>.ref.txt). KALVO_REGENERATE=1 rewrites the dumps on purpose;
// a template without a dataset fails, so a new template comes with one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/report/data_cursor.h"
#include "platform/report/exporter.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/report.h"
#include "tests/support/golden_file.h"

using namespace report;

namespace {

// Each template is paired with a JSON dataset of the same base name, which readDataset turns into
// a typed in-memory cursor, a map of answers and a set of variants. The main test lays the
// template out once with the plain answers and once more for each variant, under a fixed locale
// and clock, and hands each dump to the reference comparison. Two smaller tests read the shipped
// files directly: one holds the documented example to its template, the other checks how cost
// expressions are formatted.
const QString kReports = QStringLiteral(KALVO_SOURCE_DIR "/reports");
const QString kGolden = QStringLiteral(KALVO_SOURCE_DIR "/tests/platform_report/golden");

// The dataset of a fixture: typed columns, rows, and the window's answers.
struct Dataset {
    // Owned here and read by reference during layout, so the Dataset must outlive each run. It
    // stays null when readDataset fails.
    std::unique_ptr<MemoryCursor> rows;
    QVariantMap variables;
    QJsonObject variants;  // name: {"variables": {...}, "empty": true}
};

// Null gives an invalid QVariant whatever the column type. The JSON kind has to match the type: in
// an "int" column 61 becomes 61, but the string "61" or the fraction 1.5 falls back to 0.
QVariant typed(const QJsonValue& v, const QString& type) {
    if (v.isNull()) return {};
    if (type == QLatin1String("int")) return QVariant(qint64(v.toInteger()));
    if (type == QLatin1String("double")) return v.toDouble();
    if (type == QLatin1String("datetime"))
        return QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (type == QLatin1String("date")) return QDate::fromString(v.toString(), Qt::ISODate);
    // Any other type name means text, and the cell must then be a JSON string, since toString()
    // does not convert numbers.
    return v.toString();
}

// Writes to error only on failure, so the caller passes in an empty string and checks it before
// touching rows.
Dataset readDataset(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no dataset %1").arg(path);
        return {};
    }
    QJsonParseError parse{};
    const QJsonObject o = QJsonDocument::fromJson(f.readAll(), &parse).object();
    if (parse.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2").arg(path, parse.errorString());
        return {};
    }
    // Parallel lists: a field given as ["Duration", "int"] puts its name and its type at the same
    // index.
    QStringList names, types;
    for (const QJsonValue& field : o.value(QLatin1String("fields")).toArray()) {
        names << field.toArray().at(0).toString();
        types << field.toArray().at(1).toString();
    }
    Dataset d;
    d.rows = std::make_unique<MemoryCursor>(names);
    for (const QJsonValue& row : o.value(QLatin1String("rows")).toArray()) {
        const QJsonArray cells = row.toArray();
        // Checked before the cells are converted, because types is indexed by cell position: a row
        // of 4 values for 3 fields would read past its end.
        if (cells.size() != names.size()) {
            *error = QStringLiteral("%1: a row of %2 values for %3 fields")
                         .arg(path)
                         .arg(cells.size())
                         .arg(names.size());
            return {};
        }
        QVariantList values;
        for (qsizetype i = 0; i < cells.size(); ++i) values << typed(cells.at(i), types[i]);
        d.rows->addRow(values);
    }
    d.variables = o.value(QLatin1String("variables")).toObject().toVariantMap();
    // Kept as raw JSON; the test merges each variant's answers over the common ones.
    d.variants = o.value(QLatin1String("variants")).toObject();
    return d;
}

}  // namespace

TEST(ReportGolden, EveryShippedTemplateMatchesItsReference) {
    const QStringList templates =
        QDir(kReports).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(templates.isEmpty()) << "no templates in " << kReports.toStdString();
    for (const QString& file : templates) {
        SCOPED_TRACE(file.toStdString());
        const QString base = QFileInfo(file).completeBaseName();
        QString error;
        Dataset data = readDataset(QDir(kGolden).filePath(base + QStringLiteral(".json")), &error);
        // Ends the whole test, so templates later in name order are not laid out until this
        // dataset reads.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

        // A failed ASSERT in here leaves only the lambda, so the remaining variants and templates
        // still run.
        const auto layOut = [&](const QVariantMap& answers, DataCursor& rows,
                                const QString& reference) {
            // A new Report for each layout, so no answers or pages carry over from the previous
            // one.
            Report rpt;
            ASSERT_NO_THROW(rpt.load(QDir(kReports).filePath(file)));
            rpt.setVariables([answers](const QString& name) -> QVariant {
                // A scan instead of a lookup, because QVariantMap keys are case-sensitive while
                // the names asked for may differ in case. An unknown name gets an invalid
                // QVariant.
                for (auto it = answers.constBegin(); it != answers.constEnd(); ++it)
                    if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
                return {};
            });
            LayoutOptions options;
            options.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
            options.formatting.currencySymbol = QStringLiteral("R");
            // Fixed, so that a printed date or time does not change the dump from one day to the
            // next.
            options.now = QDateTime(QDate(2024, 4, 2), QTime(9, 15, 30));
            rpt.setOptions(options);
            ASSERT_TRUE(rpt.prepare(rows));
            testing_support::expectReference(rpt.document()->dump(),
                                             QDir(kGolden).filePath(reference));
            // KALVO_GOLDEN_PDF=<folder> keeps each layout as a PDF to look at.
            const QString pdfFolder = qEnvironmentVariable("KALVO_GOLDEN_PDF");
            if (!pdfFolder.isEmpty()) {
                PdfExporter pdf(QStringLiteral("Kalvo"), rpt.document()->title);
                // Copied first, as replace() edits in place: "Report_ExtOverview.ref.txt" gives
                // "Report_ExtOverview.pdf".
                const QString name =
                    QString(reference).replace(QStringLiteral(".ref.txt"), QStringLiteral(".pdf"));
                EXPECT_EQ(exportDocument(*rpt.document(), pdf, QDir(pdfFolder).filePath(name)),
                          ExportResult::Done);
            }
        };
        layOut(data.variables, *data.rows, base + QStringLiteral(".ref.txt"));
        for (auto v = data.variants.constBegin(); v != data.variants.constEnd(); ++v) {
            SCOPED_TRACE(v.key().toStdString());
            const QJsonObject variant = v.value().toObject();
            QVariantMap answers = data.variables;
            const QVariantMap changed =
                variant.value(QLatin1String("variables")).toObject().toVariantMap();
            // Overrides by exact key, so a variant must spell a name as the dataset does. With
            // "Level" in the dataset and "level" in the variant both stay, and the lookup meets
            // "Level" first.
            for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
                answers.insert(it.key(), it.value());
            // Has the same field names but no rows, so the template's fields still exist in the
            // empty variant.
            MemoryCursor none(data.rows->fieldNames());
            DataCursor& rows = variant.value(QLatin1String("empty")).toBool()
                                   ? static_cast<DataCursor&>(none)
                                   : *data.rows;
            layOut(answers, rows, base + u'.' + v.key() + QStringLiteral(".ref.txt"));
        }
    }
}

// The format's documentation shows a shipped template, which must be the file itself.
TEST(ReportGolden, TheDocumentedExampleIsTheShippedExtensionOverview) {
    QFile readme(kReports + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The lazy group stops at the first closing fence and the dot has to span newlines. Only the
    // first xml block is compared.
    const QRegularExpression block(QStringLiteral("```xml\\n(.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = block.match(text);
    ASSERT_TRUE(m.hasMatch()) << "README.md has no xml example";
    QFile shipped(kReports + QStringLiteral("/Report_ExtOverview.fr3"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // Compared character for character, including the final newline; both files are opened without
    // text translation, so line endings count too.
    EXPECT_EQ(m.captured(1), QString::fromUtf8(shipped.readAll()));
}

// Costs print one way in every report: with the currency symbol on the page,
// as a money cell in the spreadsheet; the CSV file keeps the server's
// decimals, so no template rewrites a cost field there.
TEST(ReportGolden, EveryShippedCostPrintsAsMoney) {
    const QStringList templates =
        QDir(kReports).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    int costs = 0;
    for (const QString& file : templates) {
        SCOPED_TRACE(file.toStdString());
        const ReportTemplate t = ReportTemplate::load(QDir(kReports).filePath(file));
        for (const Band* band : t.bands())
            for (const ReportObject& o : band->objects)
                for (const TextPiece& piece : o.pieces) {
                    // Literal pieces carry no expression, hence the null test first. The match is
                    // on the expression's text, so CallCost, CallCost_VAT and SUM(CallCost) all
                    // count.
                    if (!piece.expression || !piece.expression->text().contains(
                                                 QLatin1String("Cost"), Qt::CaseInsensitive))
                        continue;
                    ++costs;
                    EXPECT_EQ(piece.expression->cellFormat(), Expression::CellFormat::Money)
                        << "line " << o.line << ": " << piece.expression->text().toStdString();
                }
        for (const DataExportField& f : t.dataExport)
            EXPECT_FALSE(f.name.contains(QLatin1String("Cost"), Qt::CaseInsensitive))
                << f.name.toStdString();
    }
    // Without this the test would pass with nothing checked, for instance after the cost fields
    // were renamed.
    EXPECT_GT(costs, 0) << "no cost column found to check";
}
