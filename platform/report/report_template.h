#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/report/expression.h"

namespace report {

// A template that cannot be used: `file` and `line` (0 when the fault has
// no line, such as a missing file) say where, `reason` what is wrong.
class TemplateError : public std::runtime_error {
public:
    TemplateError(QString file, int line, QString reason);
    const QString& file() const { return file_; }
    int line() const { return line_; }
    const QString& reason() const { return reason_; }
    // "<file>, line <n>: <reason>", the one text shown to the user.
    QString message() const;

private:
    QString file_;
    int line_;
    QString reason_;
};

// Page size and margins in millimetres, orientation already applied.
struct PageSetup {
    double width = 210;
    double height = 297;
    bool landscape = false;
    double marginLeft = 10, marginRight = 10, marginTop = 10, marginBottom = 10;
    double bodyWidth() const { return width - marginLeft - marginRight; }
};

// How one object draws; every object has its own resolved copy.
struct ObjectStyle {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false, italic = false, underline = false;
    QColor color = Qt::black;
    QColor fill;               // invalid: no fill
    QColor border;             // invalid: no frame
    double borderWidth = 0.2;  // mm
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    // A one-line text wider than its box ends in "…" after the characters
    // that fit, instead of being cut at the box mid-letter. Painting only:
    // the item keeps the whole text for the spreadsheet and for Find.
    bool elide = false;
    double padding = 0.5;    // mm inside the frame, left and right
    double lineWidth = 0.2;  // mm, for lines
    Qt::PenStyle lineStyle = Qt::SolidLine;
};

// Literal text, or one [expression] of a text object.
struct TextPiece {
    QString literal;
    std::unique_ptr<Expression> expression;
};

struct ReportObject {
    enum class Kind : quint8 { Text, Line, Box };
    Kind kind = Kind::Text;
    int line = 0;  // in the template file, for errors found when binding
    double x = 0, y = 0, width = 0, height = 0;
    int style = 0;  // into ReportTemplate::styles
    std::vector<TextPiece> pieces;
    std::unique_ptr<Expression> visible;  // null: always shown
};

struct Band {
    enum class Type : quint8 {
        ReportTitle,
        PageHeader,
        GroupHeader,
        Data,
        GroupFooter,
        ReportSummary,
        PageFooter
    };
    Type type = Type::Data;
    int line = 0;
    double height = 0;
    std::unique_ptr<Expression> visible;
    bool printOnFirstPage = true;   // page header and footer
    bool printOnLastPage = true;    // page footer
    bool reprintOnNewPage = false;  // group header: repeated at the top of a continued group
    int group = -1;                 // group header and footer: index into groups
    std::vector<ReportObject> objects;
};

// A break on the value of `condition`, outermost group first.
struct Group {
    int line = 0;
    std::unique_ptr<Expression> condition;
    // Evaluated as each group starts; true starts it on a fresh page unless
    // nothing but the page's headers is on the current one.
    std::unique_ptr<Expression> startNewPage;
    std::optional<Band> header;
    std::optional<Band> footer;
};

// What the data export (CSV) writes for one field in place of its value:
// a PIN number masked as the pages mask it, say.
struct DataExportField {
    int line = 0;
    QString name;
    std::unique_ptr<Expression> value;
};

// A report design as read from its file. Expressions are parsed on load and
// bound to a dataset when the report is laid out.
class ReportTemplate {
public:
    // Throw TemplateError; never return a half-read template.
    static ReportTemplate load(const QString& path);
    static ReportTemplate parse(const QByteArray& xml, const QString& fileName);

    QString fileName;
    QString title;
    QString datasetName;
    PageSetup page;
    std::vector<ObjectStyle> styles;
    std::optional<Band> reportTitle, pageHeader, data, reportSummary, pageFooter;
    std::vector<Group> groups;
    std::vector<DataExportField> dataExport;

    // Every band in file order of their kinds, for walks over all objects.
    std::vector<Band*> bands();
    std::vector<const Band*> bands() const;
};

}  // namespace report
