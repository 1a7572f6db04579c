// Damaged and hostile templates: the shipped templates and the fixtures,
// mutated by a seeded generator (bytes flipped, spans cut and doubled,
// attribute values and expressions replaced by extreme ones), are read, laid
// out, painted and exported. Every one either works or is refused with a
// TemplateError; nothing else may escape and nothing may crash. The same
// file also builds as test_report_fuzz_asan, under the address and
// undefined-behaviour sanitizers, with more cases.
//
// KALVO_FUZZ_CASES and KALVO_FUZZ_SEED change the number of cases and the
// seed; a failure names the seed and case so that it can be replayed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <random>

#include "platform/report/data_cursor.h"
#include "platform/report/exporter.h"
#include "platform/report/layout_engine.h"
#include "platform/report/page_painter.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/report_template.h"

using namespace report;

namespace {

#ifndef KALVO_FUZZ_DEFAULT_CASES
#define KALVO_FUZZ_DEFAULT_CASES 1000
#endif

struct Seed {
    QString name;
    QByteArray xml;
};

std::vector<Seed> seeds() {
    std::vector<Seed> out;
    for (const QString& folder :
         {QStringLiteral(KALVO_SOURCE_DIR "/reports"),
          QStringLiteral(KALVO_SOURCE_DIR "/tests/platform_report/fixtures")}) {
        const QDir dir(folder);
        for (const QString& file :
             dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (f.open(QIODevice::ReadOnly)) out.push_back({file, f.readAll()});
        }
    }
    return out;
}

QByteArray repeated(const QByteArray& head, const QByteArray& part, int n,
                    const QByteArray& tail = {}) {
    QByteArray s = head;
    s.reserve(head.size() + part.size() * n + tail.size());
    for (int i = 0; i < n; ++i) s += part;
    return s + tail;
}

// Expressions only a damaged or hostile file holds.
const std::vector<QByteArray>& hostileExpressions() {
    static const std::vector<QByteArray> shapes = {
        repeated("1", "+1", 200000),
        repeated("'a'", "+'a'", 100000),
        repeated("", "-", 100000, "1"),
        repeated("", "not ", 50000, "true"),
        repeated("", "(", 5000, "1"),
        repeated("", "Abs(", 3000, "1"),
        repeated("", "[", 5000, "x"),
        "9223372036854775807 * 9223372036854775807",
        "(-9223372036854775807 - 1) div -1",
        "(-9223372036854775807 - 1) mod -1",
        "-(-9223372036854775807 - 1)",
        "Abs(-9223372036854775807 - 1)",
        "Trunc(99999999999999999999 * 99999999999999999999)",
        "FormatNumber(1, 2147483647)",
        "FormatNumber(1, -2147483648)",
        "Round(1.5, 400)",
        "Copy('abc', -9223372036854775807, 9223372036854775807)",
        "Convert_SSSS_to_HHMMSS(-9223372036854775807 - 1)",
        "HourText(9223372036854775807)",
        "FormatDateTime('dddd mmmm yyyy hh:nn:ss zzz am/pm', 'not a date')",
        "MoneyText(99999999999999999999 * 99999999999999999999)",
        "SUM(Duration) / 0",
        "Decode(1)",
        "IIF()",
    };
    return shapes;
}

const std::vector<QByteArray>& extremeNumbers() {
    static const std::vector<QByteArray> numbers = {
        "0",   "-1",  "2000", "400.0001", "0.999", "1e9",   "99999999999999999999",
        "nan", "inf", "-0",   "1",        "400",   "65535", "0.001",
        "",    "  ",  "1,5",  "0x10",
    };
    return numbers;
}

const std::vector<QByteArray>& snippets() {
    static const std::vector<QByteArray> parts = {
        "<",
        ">",
        "\"",
        "[",
        "]",
        "'",
        "&amp;",
        "&#0;",
        "<![CDATA[",
        "<!--",
        "<data height=\"5\">",
        "</data>",
        "<group condition=\"[Extension]\">",
        "</group>",
        "<text x=\"0\" y=\"0\" width=\"9\" height=\"5\">[Page#] of [TotalPages#]</text>",
        "<text x=\"0\" y=\"0\" width=\"9\" height=\"5\" size=\"2000\">big</text>",
        "<line x=\"0\" y=\"0\" width=\"0\" height=\"0\"/>",
        "<box x=\"65535\" y=\"65535\" width=\"65535\" height=\"1\"/>",
        " size=\"2000\"",
        " size=\"0.5\"",
        " thickness=\"400\"",
        " borderWidth=\"100\"",
        " padding=\"500\"",
        " wordWrap=\"true\"",
        " visible=\"[TotalPages#]\"",
        " startNewPage=\"true\"",
        " reprintOnNewPage=\"true\"",
        "\xff\xfe",
        "\xc3",
        "\n",
    };
    return parts;
}

class Mutator {
public:
    explicit Mutator(quint64 seed) : rng_(seed) {}

    QByteArray mutate(QByteArray xml) {
        const int steps = pick(1, 4);
        for (int i = 0; i < steps; ++i) {
            switch (pick(0, 8)) {
                case 0:  // flip a byte
                    if (!xml.isEmpty()) xml[at(xml)] = char(pick(0, 255));
                    break;
                case 1: {  // cut a span
                    if (xml.isEmpty()) break;
                    const int from = at(xml);
                    xml.remove(from, pick(1, 64));
                    break;
                }
                case 2: {  // double a span
                    if (xml.isEmpty()) break;
                    const int from = at(xml);
                    xml.insert(from, xml.mid(from, pick(1, 200)));
                    break;
                }
                case 3:  // a snippet anywhere
                    xml.insert(at(xml), choose(snippets()));
                    break;
                case 4:  // an attribute's value
                    replaceValue(xml);
                    break;
                case 5:  // an expression
                case 6:
                    replaceExpression(xml);
                    break;
                case 7:  // an attribute of some object or style
                case 8:
                    addAttribute(xml);
                    break;
            }
        }
        return xml;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    int at(const QByteArray& s) { return pick(0, int(s.size())); }
    const QByteArray& choose(const std::vector<QByteArray>& from) {
        return from[size_t(pick(0, int(from.size()) - 1))];
    }

    // Some `="…"`, its value replaced by an extreme number or a hostile expression.
    void replaceValue(QByteArray& xml) {
        const qsizetype start = xml.indexOf("=\"", at(xml));
        if (start < 0) return;
        const qsizetype end = xml.indexOf('"', start + 2);
        if (end < 0) return;
        const QByteArray value =
            pick(0, 3) == 0 ? choose(hostileExpressions()) : choose(extremeNumbers());
        xml.replace(start + 2, end - start - 2, value);
    }

    // A style attribute with an extreme value on some element that takes one.
    void addAttribute(QByteArray& xml) {
        static const char* const elements[] = {"<text ", "<line ", "<box ", "<style "};
        static const char* const names[] = {"size", "thickness", "borderWidth", "padding",
                                            "x",    "y",         "width",       "height"};
        const qsizetype start = xml.indexOf(elements[pick(0, 3)], at(xml));
        if (start < 0) return;
        const qsizetype end = xml.indexOf(' ', start + 1);
        QByteArray attribute = QByteArray(" ") + names[pick(0, 7)] + "=\"";
        attribute += choose(extremeNumbers()) + "\"";
        // A second value of an attribute already given is an XML fault; a new one is not.
        xml.insert(end, attribute);
    }

    // Some `[…]` of a text, replaced by a hostile expression.
    void replaceExpression(QByteArray& xml) {
        const qsizetype start = xml.indexOf('[', at(xml));
        if (start < 0) return;
        const qsizetype end = xml.indexOf(']', start);
        if (end < 0) return;
        xml.replace(start + 1, end - start - 1, choose(hostileExpressions()));
    }

    std::mt19937_64 rng_;
};

// Rows with the fields the shipped templates and the fixtures name.
MemoryCursor rows() {
    MemoryCursor c({"Extension", "ExtensionName", "OutBound", "InBound", "Unanswered",
                    "COUNT(Extension)", "SUM(Duration)", "SUM(CallCost)", "SUM(CallCost_VAT)",
                    "CallDateTime", "CallType", "NumberOut", "DestinationName", "PinCode",
                    "Duration", "CallCost", "CallCost_VAT"});
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int i = 0; i < 24; ++i)
        c.addRow({QString::number(2001 + i / 8), "Name", i, 2 * i, i % 3, 3 * i, 61 * i, 1.25 * i,
                  1.4375 * i, start.addSecs(i * 3600), i % 2 ? "I" : "O",
                  QStringLiteral("0821%1").arg(i), "Cape Town", "4455", 61 * i, 1.25 * i,
                  1.4375 * i});
    c.addRow({QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
              QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
              QVariant(), QVariant(), QVariant()});
    return c;
}

QVariant variable(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("companyname")) return QStringLiteral("Acme Ltd");
    if (n == QLatin1String("datetimerange"))
        return QStringLiteral("Date Range Between 2024-03-01 00:00 and 2024-03-31 23:59");
    if (n == QLatin1String("page_split")) return QStringLiteral("1");
    if (n == QLatin1String("level")) return QStringLiteral("9");
    if (n == QLatin1String("vatvalue")) return 15;
    return {};
}

qint64 environmentNumber(const char* name, qint64 fallback) {
    bool ok = false;
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? v : fallback;
}

// One mutated template through the whole pipeline. Returns what escaped,
// empty when it worked or was refused as a template fault.
QString runOne(const QByteArray& xml, const QString& name, const QString& pdfPath, bool exportPdf) {
    try {
        // What Report::prepare() does, without the preview the sanitized build leaves out.
        ReportTemplate tpl = ReportTemplate::parse(xml, name);
        LayoutOptions options;
        options.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        options.formatting.currencySymbol = QStringLiteral("R");
        options.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        MemoryCursor data = rows();
        const auto doc = LayoutEngine(tpl, options, variable).run(data);
        if (!doc) return QStringLiteral("the layout stopped without being asked");
        if (doc->pageCount() < 1) return QStringLiteral("no pages");
        (void)doc->dump();
        QImage image(120, 170, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            paintPage(p, *doc, doc->page(0), 120 / doc->pageSetup.width);
        }
        if (exportPdf) {
            PdfExporter pdf(QStringLiteral("Fuzz"), doc->title);
            QString error;
            if (exportDocument(*doc, pdf, pdfPath, {}, &error) != ExportResult::Done)
                return QStringLiteral("the PDF export failed: ") + error;
        }
        return {};
    } catch (const TemplateError&) {
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("escaped: ") + QString::fromUtf8(e.what()).left(300);
    }
}

}  // namespace

TEST(ReportFuzz, MutatedTemplatesWorkOrAreRefusedAsTemplateFaults) {
    installFontSubstitutes();
    const std::vector<Seed> from = seeds();
    ASSERT_GE(from.size(), 2u) << "no templates to start from";
    const qint64 cases = environmentNumber("KALVO_FUZZ_CASES", KALVO_FUZZ_DEFAULT_CASES);
    const quint64 seed = quint64(environmentNumber("KALVO_FUZZ_SEED", 20261221));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fuzz.pdf"));

    // The unmutated seeds all work.
    for (const Seed& s : from) {
        EXPECT_NO_THROW(ReportTemplate::parse(s.xml, s.name)) << s.name.toStdString();
        EXPECT_TRUE(runOne(s.xml, s.name, pdf, true).isEmpty()) << s.name.toStdString();
    }

    int worked = 0, failures = 0;
    for (qint64 i = 0; i < cases && failures < 5; ++i) {
        Mutator mutator(seed + quint64(i));
        const Seed& s = from[size_t(i) % from.size()];
        const QByteArray xml = mutator.mutate(s.xml);
        // Each refusal must be a TemplateError; count the ones that laid out.
        bool loaded = false;
        try {
            ReportTemplate::parse(xml, s.name);
            loaded = true;
        } catch (const TemplateError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "case " << i << " (seed " << seed + quint64(i) << ", "
                          << s.name.toStdString() << "): " << e.what();
            ++failures;
            continue;
        }
        const QString escaped = runOne(xml, s.name, pdf, i % 4 == 0);
        if (!escaped.isEmpty()) {
            ADD_FAILURE() << "case " << i << " (seed " << seed + quint64(i) << ", "
                          << s.name.toStdString() << "): " << escaped.toStdString();
            ++failures;
        }
        worked += loaded ? 1 : 0;
    }
    // The mutations are mild enough that some templates still read.
    EXPECT_GT(worked, 0);
}

// Each hostile shape on its own, inside an otherwise sound template.
TEST(ReportFuzz, HostileExpressionsAndSizesAreTemplateFaults) {
    const QByteArray head =
        "<report title=\"T\">\n<page size=\"A4\"/>\n<data height=\"5\">\n"
        "<text x=\"0\" y=\"0\" width=\"9\" height=\"5\">[";
    for (const QByteArray& shape : hostileExpressions()) {
        const QByteArray xml = head + shape + "]</text>\n</data>\n</report>\n";
        EXPECT_TRUE(runOne(xml, QStringLiteral("hostile.fr3"), {}, false).isEmpty())
            << shape.left(40).toStdString();
    }
    const QByteArray big =
        "<report title=\"T\">\n<page size=\"A4\"/>\n<data height=\"5\">\n"
        "<text x=\"0\" y=\"0\" width=\"9\" height=\"5\" "
        "size=\"2000\">a</text>\n</data>\n</report>\n";
    try {
        ReportTemplate::parse(big, QStringLiteral("big.fr3"));
        ADD_FAILURE() << "a 2000 pt font was accepted";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.line(), 4);
    }
    // The sizes at the ends of the range print and export.
    QTemporaryDir dir;
    for (const char* size : {"1", "400"}) {
        QByteArray xml = big;
        xml.replace("size=\"2000\"", QByteArray("size=\"") + size + "\"");
        xml.replace("<data height=\"5\">", "<data height=\"150\">");
        xml.replace("height=\"5\" size", "height=\"150\" size");
        EXPECT_NO_THROW(ReportTemplate::parse(xml, QStringLiteral("edge.fr3"))) << size;
        EXPECT_EQ(
            runOne(xml, QStringLiteral("edge.fr3"), dir.filePath(QStringLiteral("edge.pdf")), true),
            QString())
            << size;
    }
}
