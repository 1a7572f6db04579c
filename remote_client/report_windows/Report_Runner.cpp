#include "remote_client/report_windows/Report_Runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/os/process.h"
#include "platform/os/safe_file.h"
#include "platform/os/system_info.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/report.h"
#include "platform/report/xlsx_exporter.h"
#include "platform/widgets/dialog_service.h"
#include "remote_client/main/InitApplication.h"
#include "remote_client/main/MainServices.h"
#include "remote_client/main/Show_Report_Preview.h"
#include "remote_client/report_windows/Report_AccountCode.h"
#include "remote_client/report_windows/Report_Check_List.h"
#include "remote_client/report_windows/Report_Company.h"
#include "remote_client/report_windows/Report_Date_Range.h"
#include "remote_client/report_windows/Report_Department.h"
#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/report_windows/Report_Extension.h"
#include "remote_client/report_windows/Report_Filters.h"
#include "remote_client/report_windows/Report_PinNumber.h"
#include "remote_client/report_windows/Report_Trunk.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/SettingsFiles.h"
#include "remote_client/startup/Startup.h"

namespace {

const QString Program = QStringLiteral("remote_client");

// A failure the runner reports in one line and ends with.
struct Runner_Error {
    QString message;
};

// One line: the message boxes' paragraph breaks become blanks.
QString One_Line(QString text) {
    text.replace(QStringLiteral("\r\r"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// ---- the reports' own options --------------------------------------------

// Sets one control of the window from the option's value; throws
// Runner_Error when the value does not fit it.
using Option_Setter = std::function<void(TReport_Window&, const QString& value)>;

struct Option_Spec {
    QString name;     // "extensions"
    QString value;    // "LIST"; empty for a switch
    QString control;  // the window's control it sets
    QString help;
    Option_Setter set;
};

template <class T>
T* Control(TReport_Window& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    if (!c) throw Runner_Error{QStringLiteral("the window has no control %1").arg(name)};
    return c;
}

// Ticks the lines of a check list whose keys are listed, as a user ticks
// them: the list is filled as the window fills it, so a key the window
// would not offer (not on the server, or not at this password level) is
// refused rather than silently left out.
void Tick_Keys(TReport_Window& w, const QString& listName, const QString& what,
               const QString& value) {
    auto* list = Control<QListWidget>(w, listName);
    if (auto* checkList = qobject_cast<Report_Check_List*>(list->parentWidget())) {
        checkList->filterBox()->setChecked(true);
        checkList->chkBoxFilterClick();
    } else if (auto* directory = qobject_cast<TfrmReport_CallDirectory*>(&w)) {
        // Without the category filter the window lists every destination.
        directory->categoryFilter()->setChecked(false);
        directory->chkBoxFilterClick();
    }
    const QStringList keys = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (keys.isEmpty()) throw Runner_Error{QStringLiteral("no %1 given").arg(what)};
    for (const QString& typed : keys) {
        const QString key = typed.trimmed();
        bool found = false;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            if (item->data(Qt::UserRole).toString().trimmed() != key) continue;
            item->setCheckState(Qt::Checked);
            found = true;
        }
        if (!found)
            throw Runner_Error{QStringLiteral("there is no %1 \"%2\" to choose").arg(what, key)};
    }
}

Option_Spec Keys_Option(const char* name, const char* listName, const char* what) {
    const QString list = QString::fromLatin1(listName), noun = QString::fromLatin1(what);
    return {QString::fromLatin1(name), QStringLiteral("LIST"), list,
            QStringLiteral("only these %1s (keys separated by commas)").arg(noun),
            [list, noun](TReport_Window& w, const QString& v) { Tick_Keys(w, list, noun, v); }};
}

const Option_Spec& Option(const QString& name);

const QList<Option_Spec>& All_Options() {
    static const QList<Option_Spec> options = {
        {QStringLiteral("page-breaks"),
         {},
         QStringLiteral("chkBoxPageBreak"),
         QStringLiteral("Insert Report Page Breaks"),
         [](TReport_Window& w, const QString&) { w.pageBreakBox()->setChecked(true); }},
        {QStringLiteral("top"), QStringLiteral("N"), QStringLiteral("suiSpinRange"),
         QStringLiteral("the list length (Range:), 0 to 100000"),
         [](TReport_Window& w, const QString& v) {
             bool ok = false;
             const int n = v.trimmed().toInt(&ok);
             if (!ok || n < w.rangeBox()->minimum() || n > w.rangeBox()->maximum() ||
                 v.trimmed().startsWith(u'+'))
                 throw Runner_Error{
                     QStringLiteral("--top takes a whole number from 0 to 100000, not \"%1\"")
                         .arg(v)};
             w.rangeBox()->setValue(n);
         }},
        Keys_Option("extensions", "cxListBox_Extensions", "extension"),
        Keys_Option("departments", "cxListBox_Departments", "department"),
        Keys_Option("pins", "cxListBox_PinNumber", "PIN number"),
        Keys_Option("account-codes", "cxListBox_AccountCodes", "account code"),
        Keys_Option("trunks", "cxListBox_TrunkLines", "trunk line"),
        Keys_Option("destinations", "cxListBox_Destinations", "destination number"),
        {QStringLiteral("number"), QStringLiteral("TEXT"), QStringLiteral("edtNumber"),
         QStringLiteral("Number Search (* = Wildcard)"),
         [](TReport_Window& w, const QString& v) {
             Control<QLineEdit>(w, "edtNumber")->setText(v);
         }},
        {QStringLiteral("call-types"), QStringLiteral("I,IT,O,OT,U"),
         QStringLiteral("chkIn chkInTrf chkOut chkOutTrf chkUn"),
         QStringLiteral("only these call types"),
         [](TReport_Window& w, const QString& v) {
             static const QList<std::pair<QString, QString>> boxes = {
                 {QStringLiteral("I"), QStringLiteral("chkIn")},
                 {QStringLiteral("IT"), QStringLiteral("chkInTrf")},
                 {QStringLiteral("O"), QStringLiteral("chkOut")},
                 {QStringLiteral("OT"), QStringLiteral("chkOutTrf")},
                 {QStringLiteral("U"), QStringLiteral("chkUn")}};
             QStringList wanted;
             for (const QString& t : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                 wanted << t.trimmed().toUpper();
             for (const QString& t : wanted)
                 if (std::none_of(boxes.begin(), boxes.end(),
                                  [&](const auto& b) { return b.first == t; }))
                     throw Runner_Error{
                         QStringLiteral("\"%1\" is not a call type (I, IT, O, OT or U)").arg(t)};
             if (wanted.isEmpty()) throw Runner_Error{QStringLiteral("no call type given")};
             for (const auto& [code, box] : boxes)
                 Control<QCheckBox>(w, box)->setChecked(wanted.contains(code));
         }},
        {QStringLiteral("cost-greater"), QStringLiteral("AMOUNT"), QStringLiteral("edtCallCost"),
         QStringLiteral("Cost Greater: (e.g. 5.00)"),
         [](TReport_Window& w, const QString& v) {
             // What the window's edit takes: as many characters as it
             // holds, read by the window's own rule.
             auto* edit = Control<QLineEdit>(w, "edtCallCost");
             if (v.trimmed().size() > edit->maxLength() || !Cost_Greater_Amount(v))
                 throw Runner_Error{
                     QStringLiteral("--cost-greater takes an amount such as 5.00, not \"%1\"")
                         .arg(v)};
             edit->setText(v.trimmed());
         }},
        {QStringLiteral("duration-greater"), QStringLiteral("hh:mm:ss"),
         QStringLiteral("ovcHours ovcMinutes ovcSeconds"), QStringLiteral("Duration Greater:"),
         [](TReport_Window& w, const QString& v) {
             // Each part what its field of the window takes.
             const QStringList parts = v.trimmed().split(QLatin1Char(':'));
             if (parts.size() != 3 || std::any_of(parts.begin(), parts.end(), [](const QString& p) {
                     return !Duration_Field_Value(p);
                 }))
                 throw Runner_Error{
                     QStringLiteral("--duration-greater takes hh:mm:ss, not \"%1\"").arg(v)};
             Control<QLineEdit>(w, "ovcHours")->setText(parts[0].trimmed());
             Control<QLineEdit>(w, "ovcMinutes")->setText(parts[1].trimmed());
             Control<QLineEdit>(w, "ovcSeconds")->setText(parts[2].trimmed());
         }},
        {QStringLiteral("or"),
         {},
         QStringLiteral("rdoOR"),
         QStringLiteral("cost OR duration (default AND)"),
         [](TReport_Window& w, const QString&) {
             Control<QRadioButton>(w, "rdoOR")->setChecked(true);
         }},
        {QStringLiteral("type"), QStringLiteral("TYPE"), QStringLiteral("Report Type:"),
         QStringLiteral("longest (default), expensive, frequent, active-extensions, active-pins"),
         [](TReport_Window& w, const QString& v) {
             static const QList<std::pair<QString, QString>> types = {
                 {QStringLiteral("longest"), QStringLiteral("rdoLongestDuration")},
                 {QStringLiteral("expensive"), QStringLiteral("rdoExpensiveCall")},
                 {QStringLiteral("frequent"), QStringLiteral("rdoFreqDialNum")},
                 {QStringLiteral("active-extensions"), QStringLiteral("rdoActiveExt")},
                 {QStringLiteral("active-pins"), QStringLiteral("rdoActivePin")}};
             for (const auto& [name, button] : types)
                 if (name == v.trimmed().toLower()) {
                     Control<QRadioButton>(w, button)->setChecked(true);
                     return;
                 }
             throw Runner_Error{QStringLiteral("\"%1\" is not a report type (longest, expensive, "
                                               "frequent, active-extensions, active-pins)")
                                    .arg(v)};
         }},
    };
    return options;
}

const Option_Spec& Option(const QString& name) {
    for (const Option_Spec& o : All_Options())
        if (o.name == name) return o;
    static const Option_Spec none;
    return none;
}

// ---- the reports ---------------------------------------------------------

struct Report_Entry {
    QString name;
    QString windowClass;
    std::function<std::unique_ptr<TReport_Window>(AppContext&)> make;
    QStringList options;
};

template <class Window>
Report_Entry Entry(const char* name, const char* windowClass, QStringList options = {}) {
    return {QString::fromLatin1(name), QString::fromLatin1(windowClass),
            [](AppContext& c) { return std::make_unique<Window>(c); }, std::move(options)};
}

const QList<Report_Entry>& Reports() {
    static const QList<Report_Entry> reports = {
        Entry<TfrmReport_ExtOverview>("extension-overview", "TfrmReport_ExtOverview"),
        Entry<TfrmReport_ExtDetail>("extension-detail", "TfrmReport_ExtDetail",
                                    {"page-breaks", "extensions", "number", "call-types",
                                     "cost-greater", "duration-greater", "or"}),
        Entry<TfrmReport_ExtSummary>("extension-top", "TfrmReport_ExtSummary",
                                     {"page-breaks", "top", "extensions"}),
        Entry<TfrmReport_DepSummary>("department-summary", "TfrmReport_DepSummary"),
        Entry<TfrmReport_DepDetailed>("department-detail", "TfrmReport_DepDetailed",
                                      {"page-breaks", "departments"}),
        Entry<TfrmReport_DepOverview>("department-overview", "TfrmReport_DepOverview",
                                      {"page-breaks"}),
        Entry<TfrmReport_PinOverview>("pin-overview", "TfrmReport_PinOverview"),
        Entry<TfrmReport_PinDetail>("pin-detail", "TfrmReport_PinDetail", {"page-breaks", "pins"}),
        Entry<TfrmReport_TopPin>("pin-top", "TfrmReport_TopPin", {"page-breaks", "top", "pins"}),
        Entry<TfrmReport_AccOverview>("account-overview", "TfrmReport_AccOverview"),
        Entry<TfrmReport_AccDetail>("account-detail", "TfrmReport_AccDetail", {"account-codes"}),
        Entry<TfrmReport_TrunkUsage>("trunk-usage", "TfrmReport_TrunkUsage"),
        Entry<TfrmReport_TrunkDetail>("trunk-detail", "TfrmReport_TrunkDetail", {"trunks"}),
        Entry<TfrmReport_BusyHour>("busy-hour", "TfrmReport_BusyHour", {"trunks"}),
        Entry<TfrmReport_TopReport>("company-top", "TfrmReport_TopReport", {"type", "top"}),
        Entry<TfrmReport_CallDirectory>("call-directory", "TfrmReport_CallDirectory",
                                        {"page-breaks", "destinations", "number"}),
    };
    return reports;
}

const Report_Entry* Find_Report(const QString& name) {
    for (const Report_Entry& r : Reports())
        if (r.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0 ||
            r.windowClass.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// ---- the date range ------------------------------------------------------

// The date-range box's names (but "Custom"), then the call-centre list's
// months and years before this one; any case.
std::optional<Report_Date_Range> Named_Range(const QString& name, const QDate& today) {
    const QStringList& names = Range_Names();
    for (int i = 1; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return Range_For_Choice(i, today).Range;
    const auto span = [](const QDate& first, const QDate& last) {
        return Report_Date_Range{first.toString(QStringLiteral("yyyy-MM-dd 00:00")),
                                 last.toString(QStringLiteral("yyyy-MM-dd 23:59"))};
    };
    const QDate thisMonth(today.year(), today.month(), 1);
    if (name.compare(QLatin1String("Last-Month"), Qt::CaseInsensitive) == 0)
        return span(thisMonth.addMonths(-1), thisMonth.addDays(-1));
    if (name.compare(QLatin1String("Last-Year"), Qt::CaseInsensitive) == 0)
        return span(QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31));
    return std::nullopt;
}

QStringList Range_Help_Names() {
    QStringList names = Range_Names().mid(1);
    names << QStringLiteral("Last-Month") << QStringLiteral("Last-Year");
    return names;
}

// ---- the command line ----------------------------------------------------

struct Command {
    bool help = false;
    QString report;
    QString range, from, to;
    std::optional<int> level;
    QString passwordFile;
    QStringList pdf, xlsx, csv;
    QList<std::pair<QString, QString>> options;  // the report's own, in order
};

Command Parse(const QStringList& arguments) {
    Command c;
    static const QStringList general = {
        QStringLiteral("report"), QStringLiteral("range"), QStringLiteral("from"),
        QStringLiteral("to"),     QStringLiteral("level"), QStringLiteral("password-file"),
        QStringLiteral("pdf"),    QStringLiteral("xlsx"),  QStringLiteral("csv")};
    // The outputs may be given as often as wanted; any other value once.
    static const QStringList many = {QStringLiteral("pdf"), QStringLiteral("xlsx"),
                                     QStringLiteral("csv")};
    QStringList given;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            c.help = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--")))
            throw Runner_Error{QStringLiteral("unexpected argument \"%1\" (see --help)").arg(arg)};
        QString name = arg.mid(2);
        std::optional<QString> value;
        if (const int eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        const bool isSwitch =
            !general.contains(name) && !Option(name).name.isEmpty() && Option(name).value.isEmpty();
        if (!general.contains(name) && Option(name).name.isEmpty())
            throw Runner_Error{QStringLiteral("unknown option --%1 (see --help)").arg(name)};
        if (isSwitch) {
            if (value) throw Runner_Error{QStringLiteral("--%1 takes no value").arg(name)};
        } else if (!value) {
            if (i + 1 >= arguments.size())
                throw Runner_Error{QStringLiteral("--%1 needs a value").arg(name)};
            value = arguments[++i];
        }
        if (!isSwitch && !many.contains(name)) {
            if (given.contains(name))
                throw Runner_Error{
                    QStringLiteral("--%1 is given twice: it takes one value").arg(name)};
            given << name;
        }
        const QString v = value.value_or(QString());
        if (name == QLatin1String("report")) {
            c.report = v;
        } else if (name == QLatin1String("range")) {
            c.range = v;
        } else if (name == QLatin1String("from")) {
            c.from = v;
        } else if (name == QLatin1String("to")) {
            c.to = v;
        } else if (name == QLatin1String("level")) {
            bool ok = false;
            const int level = v.trimmed().toInt(&ok);
            if (!ok || level < 0 || v.trimmed().startsWith(u'+'))
                throw Runner_Error{
                    QStringLiteral("--level takes a password level (0, 1, 5, 9 …), not \"%1\"")
                        .arg(v)};
            c.level = level;
        } else if (name == QLatin1String("password-file")) {
            c.passwordFile = v;
        } else if (name == QLatin1String("pdf")) {
            c.pdf << v;
        } else if (name == QLatin1String("xlsx")) {
            c.xlsx << v;
        } else if (name == QLatin1String("csv")) {
            c.csv << v;
        } else {
            c.options.append({name, v});
        }
    }
    return c;
}

QString Help(const Report_Entry* only) {
    QString h;
    if (!only) {
        h += QStringLiteral(
            "Usage: remote_client --report NAME (--range RANGE | --from \"YYYY-MM-DD hh:mm\" --to "
            "\"YYYY-MM-DD hh:mm\")\n"
            "                     [--level N [--password-file FILE]] [report options]\n"
            "                     (--pdf FILE | --xlsx FILE | --csv FILE)...\n\n"
            "Runs one report as its window runs it and writes it to files, without a window on "
            "screen.\nExits 0 when every file and the run's audit entry are written, 1 with one "
            "line on standard error otherwise.\nEach option but the outputs is given once.\n\n"
            "  --range RANGE        ");
        h += Range_Help_Names().join(QStringLiteral(", "));
        h += QStringLiteral(
            "\n"
            "  --from, --to         the first and the last minute of the range, both included\n"
            "  --level N            the password level the report is masked for (default 0, the "
            "most masked)\n"
            "  --password-file FILE above level 0: the level's password, the file's first line\n"
            "                       (keep the file readable by its owner only)\n"
            "  --pdf, --xlsx FILE   the pages as PDF or Excel workbook\n"
            "  --csv FILE           the report's data as the preview's CSV export writes it\n"
            "  --report NAME --help the options of one report\n\n"
            "Reports and their own options:\n");
    }
    for (const Report_Entry& r : Reports()) {
        if (only && &r != only) continue;
        h += QStringLiteral("  %1 (%2)\n").arg(r.name, r.windowClass);
        for (const QString& name : r.options) {
            const Option_Spec& o = Option(name);
            const QString left = QStringLiteral("--%1%2").arg(
                o.name, o.value.isEmpty() ? QString() : QStringLiteral(" ") + o.value);
            h += QStringLiteral("      %1  %2 [%3]\n").arg(left, -26).arg(o.help, o.control);
        }
    }
    return h;
}

// ---- the run -------------------------------------------------------------

// Message boxes of a run nobody watches: kept for the failure line,
// questions answered No.
class Runner_Dialogs final : public DialogService {
public:
    void message(Kind kind, const QString& text, const QString&, QWidget*) override {
        if (kind != Kind::Information) last = text;
    }
    bool confirm(Kind, const QString&, const QString&, QWidget*) override { return false; }
    QString last;
};

// The main window's services for a run without one: progress lines.
class Runner_Services final : public MainServices {
public:
    explicit Runner_Services(const Runner_Streams& streams) : streams_(streams) {}
    void Set_StatusBar_Panel(int, const QString&) override {}
    void Show_Progress_Delay(int mode, int, const QString& text) override {
        if (mode == 1 && streams_.progress) streams_.err(Program + QStringLiteral(": ") + text);
    }
    bool Progress_Cancelled() const override { return false; }
    void Set_Lock_Indicator(int) override {}
    void Show_Dashboard_Panel(int, int) override {}
    void Set_Refresh_Timer(bool) override {}
    void Report_CleanUp() override {}

private:
    const Runner_Streams& streams_;
};

// Writes the laid-out report to the files asked for, where the window
// shows its preview.
class Runner_Output final : public Report_Output {
public:
    Runner_Output(AppContext& context, const Command& command, const Runner_Streams& streams)
        : context_(context), command_(command), streams_(streams) {}

    void Run_Starting(Report_Window_Info& run) override {
        templatePath = Report_Template_Path(context_, run.templateFile);
        const QString runner = QString::fromLatin1(Runner_Source);
        run.okSource = runner + QStringLiteral(": ") + run.okSource;
        run.failSource = runner + QStringLiteral(": ") + run.failSource;
        this->run = run;
    }

    void Deliver(report::Report& rpt) override {
        const std::shared_ptr<const report::ReportDocument> doc = rpt.document();
        const report::ExportSettings settings = Program_Export_Settings();
        for (const QString& path : command_.pdf) {
            report::PdfExporter pdf(settings.pdfCreator, doc->title);
            pdf.setAuthor(settings.pdfAuthor);
            pdf.setSubject(settings.pdfSubject);
            Export(*doc, pdf, path);
        }
        for (const QString& path : command_.xlsx) {
            // The spreadsheet library prints its own "[ERROR]" lines; the
            // failure is the runner's one line.
            const os::QuietStandardError quiet;
            report::XlsxExporter xlsx;
            Export(*doc, xlsx, path);
        }
        for (const QString& path : command_.csv) {
            QString error;
            if (!rpt.exportData(path, &error))
                throw std::runtime_error(Cannot_Write(path, error).toStdString());
        }
        delivered = true;
    }

    void Run_Failed(const QString& message) override { failure = message; }

    QString templatePath;
    Report_Window_Info run;  // the run's template and audit texts
    bool delivered = false;
    std::optional<QString> failure;

private:
    static QString Cannot_Write(const QString& path, const QString& error) {
        return QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), error);
    }

    void Export(const report::ReportDocument& doc, report::Exporter& exporter,
                const QString& path) {
        QString error;
        int shown = -1;
        const auto step = [&](int done, int total) {
            if (!streams_.progress || total <= 0) return true;
            const int percent = int(qint64(done) * 100 / total);
            if (percent != shown && (percent % 10 == 0 || done == total)) {
                shown = percent;
                streams_.err(QStringLiteral("%1: %2: page %3 of %4")
                                 .arg(Program, QDir::toNativeSeparators(path))
                                 .arg(done)
                                 .arg(total));
            }
            return true;
        };
        if (report::exportDocument(doc, exporter, path, step, &error) != report::ExportResult::Done)
            throw std::runtime_error(Cannot_Write(path, error).toStdString());
    }

    AppContext& context_;
    const Command& command_;
    const Runner_Streams& streams_;
};

Report_Date_Range Chosen_Range(const Command& c, const QDate& today) {
    if (!c.range.isEmpty()) {
        if (!c.from.isEmpty() || !c.to.isEmpty())
            throw Runner_Error{QStringLiteral("give either --range or --from and --to")};
        const std::optional<Report_Date_Range> r = Named_Range(c.range.trimmed(), today);
        if (!r)
            throw Runner_Error{QStringLiteral("unknown range \"%1\" (one of %2)")
                                   .arg(c.range, Range_Help_Names().join(QStringLiteral(", ")))};
        return *r;
    }
    if (c.from.isEmpty() || c.to.isEmpty())
        throw Runner_Error{QStringLiteral("no date range: give --range RANGE or --from and --to")};
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    const QDateTime from = QDateTime::fromString(c.from.trimmed(), format);
    const QDateTime to = QDateTime::fromString(c.to.trimmed(), format);
    if (!from.isValid())
        throw Runner_Error{
            QStringLiteral("--from \"%1\" is not a time of the form YYYY-MM-DD hh:mm").arg(c.from)};
    if (!to.isValid())
        throw Runner_Error{
            QStringLiteral("--to \"%1\" is not a time of the form YYYY-MM-DD hh:mm").arg(c.to)};
    // As in the window: a From after the To is taken as it is, and the
    // report has no call rows.
    return {from.toString(format), to.toString(format)};
}

// An output file's folder must exist and take files before the run starts.
void Check_Targets(const Command& c) {
    const QStringList all = c.pdf + c.xlsx + c.csv;
    if (all.isEmpty())
        throw Runner_Error{QStringLiteral("no output: give --pdf, --xlsx or --csv FILE")};
    for (const QString& path : all) {
        const QFileInfo file(path);
        const QFileInfo folder(file.absolutePath());
        if (path.isEmpty() || file.isDir())
            throw Runner_Error{QStringLiteral("cannot write \"%1\": not a file name").arg(path)};
        if (!folder.isDir())
            throw Runner_Error{QStringLiteral("cannot write %1: the folder %2 does not exist")
                                   .arg(QDir::toNativeSeparators(path),
                                        QDir::toNativeSeparators(folder.filePath()))};
        if (!folder.isWritable() || (file.exists() && !file.isWritable()))
            throw Runner_Error{QStringLiteral("cannot write %1: permission denied")
                                   .arg(QDir::toNativeSeparators(path))};
    }
    // One file takes one output: the last written would replace the others.
    QList<std::pair<QString, QString>> outputs;
    for (const QString& p : c.pdf) outputs.append({QStringLiteral("--pdf"), p});
    for (const QString& p : c.xlsx) outputs.append({QStringLiteral("--xlsx"), p});
    for (const QString& p : c.csv) outputs.append({QStringLiteral("--csv"), p});
    for (qsizetype i = 0; i < outputs.size(); ++i)
        for (qsizetype j = i + 1; j < outputs.size(); ++j)
            if (os::sameTarget(outputs[i].second, outputs[j].second))
                throw Runner_Error{
                    QStringLiteral("%1 %2 and %3 %4 are the same file: give each output its own")
                        .arg(outputs[i].first, QDir::toNativeSeparators(outputs[i].second),
                             outputs[j].first, QDir::toNativeSeparators(outputs[j].second))};
}

// The password of a level above 0: the first line of the password file,
// read as templates are read (a pipe or a device in its place is refused at
// once, not waited on); empty at level 0.
QString Level_Password(const Command& c) {
    const int level = c.level.value_or(0);
    if (level == 0) return {};
    if (c.passwordFile.isEmpty())
        throw Runner_Error{
            QStringLiteral("--level %1 needs the level's password: give --password-file FILE")
                .arg(level)};
    if (os::readableByOthers(c.passwordFile))
        throw Runner_Error{QStringLiteral("the password file %1 may be read by others: make it "
                                          "readable by its owner only (chmod 600)")
                               .arg(QDir::toNativeSeparators(c.passwordFile))};
    constexpr qint64 Password_Line_Limit = 4096;
    const os::FileContent file =
        os::readFile(c.passwordFile, Password_Line_Limit, os::Oversize::KeepHead);
    if (!file.ok)
        throw Runner_Error{QStringLiteral("cannot read the password file %1: %2")
                               .arg(QDir::toNativeSeparators(c.passwordFile), file.reason)};
    return QString::fromUtf8(file.data.split('\n').value(0)).trimmed();
}

// A level above 0 is the level of a password, checked by the server as the
// password window checks it; the audit trail records it the same way.
int Checked_Level(AppContext& context, const Command& c, const QString& password) {
    const int level = c.level.value_or(0);
    if (level == 0) return 0;
    const QString source = QString::fromLatin1(Runner_Source);
    const db::Result role = context.session().exec(
        QStringLiteral("SELECT Level FROM SecurityRole_Level($1) AS Level"), {password});
    for (int r = 0; r < role.rows(); ++r)
        if (role.toInt(r, 0) == level) {
            context.logbook().Parse_AuditTrail_Table(
                0, 5,
                QStringLiteral("ENTERED PASSWORD - Verified Level: ") + QString::number(level),
                source);
            return level;
        }
    context.logbook().Parse_AuditTrail_Table(
        0, 6, QStringLiteral("ENTERED PASSWORD - Failed/Missing: ") + QStringLiteral("0"), source);
    throw Runner_Error{QStringLiteral("the password in %1 does not grant level %2")
                           .arg(QDir::toNativeSeparators(c.passwordFile))
                           .arg(level)};
}

int Run(AppContext& context, const QStringList& arguments, const Runner_Streams& streams) {
    const Command c = Parse(arguments);
    const Report_Entry* entry = c.report.isEmpty() ? nullptr : Find_Report(c.report);
    if (!c.report.isEmpty() && !entry)
        throw Runner_Error{QStringLiteral("unknown report \"%1\" (one of %2)")
                               .arg(c.report, Runner_Report_Names().join(QStringLiteral(", ")))};
    if (c.help) {
        streams.out(Help(entry));
        return 0;
    }
    if (!entry) throw Runner_Error{QStringLiteral("no report named: give --report NAME")};
    for (const auto& [name, value] : c.options)
        if (!entry->options.contains(name))
            throw Runner_Error{
                QStringLiteral("the report %1 has no option --%2 (see --report %1 --help)")
                    .arg(entry->name, name)};
    const Report_Date_Range range = Chosen_Range(c, context.now().date());
    Check_Targets(c);
    const QString password = Level_Password(c);

    Runner_Dialogs dialogs;
    Runner_Services services(streams);
    // Nothing of the run may wait for a person; the caller's own are back
    // when it ends.
    struct Restore {
        AppContext& context;
        DialogService* dialogs = context.dialogs;
        MainServices* services = context.services;
        std::function<int(QDialog&)> modal = context.Show_Modal;
        std::function<void(const QString&, const QString&)> replicaWarning =
            context.Report_Server_Warning;
        ~Restore() {
            context.dialogs = dialogs;
            context.services = services;
            context.Show_Modal = modal;
            context.Report_Server_Warning = replicaWarning;
        }
    } restore{context};
    context.dialogs = &dialogs;
    context.services = &services;
    context.Show_Modal = [](QDialog&) { return int(QDialog::Rejected); };
    // A replica that does not answer is worth a line, not a failure: the
    // report is read from the server instead.
    context.Report_Server_Warning = [&context, &streams](const QString& server,
                                                         const QString& reason) {
        streams.err(QStringLiteral("%1: warning: the reporting server %2 cannot be reached (%3); "
                                   "the report is read from the main server")
                        .arg(Program, server, One_Line(reason)));
        context.logbook().Log_Exception(QString::fromLatin1(Runner_Source), reason,
                                        QStringLiteral("Reporting server unreachable"));
    };

    Session_Values& v = context.values;
    v.Connect_Failed = false;
    TDataModule1 dataModule(context);
    dataModule.DataModuleCreate();
    if (v.Connect_Failed)
        throw Runner_Error{QStringLiteral("cannot connect to the server %1: %2")
                               .arg(settings_files::Server_Description(v), One_Line(dialogs.last))};
    if (v.Release_Too_Old)
        throw Runner_Error{QStringLiteral(
            "Incorrect Version of Remote Software. Please contact your software support company "
            "for the latest version.")};
    v.Connected_User =
        startup::Get_User_Name() + QStringLiteral(", ") + startup::Get_Computer_Name();
    context.logbook().Log_Remote_Session(1, QStringLiteral("Connect"));
    struct Disconnect {
        AppContext& context;
        ~Disconnect() { context.logbook().Log_Remote_Session(2, QStringLiteral("Disconnect")); }
    } disconnect{context};

    v.Password_Level = Checked_Level(context, c, password);

    Runner_Output output(context, c, streams);
    std::unique_ptr<TReport_Window> window = entry->make(context);
    window->setReportOutput(&output);
    window->dateRange()->setRange(range);
    // The window's kept choices are the user's; a scheduled run uses only
    // its own options.
    if (window->pageBreakBox()) window->pageBreakBox()->setChecked(false);
    if (window->rangeBox()) window->rangeBox()->setValue(window->info().rangeDefault);
    for (const auto& [name, value] : c.options) Option(name).set(*window, value);

    const int auditFailures = context.logbook().Audit_Failures();
    window->btnRunClick();
    if (output.delivered) {
        if (context.logbook().Audit_Failures() == auditFailures) return 0;
        // An unaudited run is no success: its entry once more, on a fresh
        // connection (the last may have died under it).
        const Report_Window_Info& run = output.run;
        context.session().close();
        dataModule.DataModuleCreate();
        // The same entry with its key: stored once even when the first
        // attempt's answer was lost after the server had kept it.
        if (!v.Connect_Failed && context.logbook().Write_Failed_Audit_Again()) return 0;
        throw Runner_Error{
            QStringLiteral("the files are written, but the audit entry \"%1\" could not be "
                           "written: %2")
                .arg(run.okItemName.trimmed(),
                     One_Line(v.Connect_Failed ? dialogs.last
                                               : context.logbook().Last_Audit_Failure()))};
    }
    if (output.failure)
        throw Runner_Error{QStringLiteral("the report failed: ") + One_Line(*output.failure)};
    if (!output.templatePath.isEmpty() && !QFileInfo::exists(output.templatePath))
        throw Runner_Error{QStringLiteral("template missing: ") +
                           QDir::toNativeSeparators(output.templatePath)};
    throw Runner_Error{QStringLiteral("the report did not run: ") + One_Line(dialogs.last)};
}

}  // namespace

QStringList Runner_Report_Names() {
    QStringList names;
    for (const Report_Entry& r : Reports()) names << r.name;
    return names;
}

bool Is_Report_Command(int argc, char**) {
    return argc > 1;
}

int Run_Report_Command(AppContext& context, const QStringList& arguments,
                       const Runner_Streams& streams) {
    // A file-size limit fails the write that passes it, which the run then
    // reports, instead of ending the process with nothing said.
    os::reportOversizeWrites();
    try {
        return Run(context, arguments, streams);
    } catch (const Runner_Error& e) {
        streams.err(Program + QStringLiteral(": ") + e.message);
    } catch (const db::Error& e) {
        streams.err(Program + QStringLiteral(": ") + One_Line(e.message()));
    } catch (const std::exception& e) {
        streams.err(Program + QStringLiteral(": ") + One_Line(QString::fromUtf8(e.what())));
    }
    return 1;
}

int Report_Runner_Main(int argc, char** argv) {
    // Nothing is shown, so no display is needed: a scheduled run has none,
    // and one that happens to have a display leaves it alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The one line of a failure is the run's only say on standard error:
    // the toolkit's notes (no runtime folder, fonts) would bury it in cron mail.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            os::writeStandardError((text + QLatin1Char('\n')).toLocal8Bit());
    });
    // The arguments are the runner's alone: the toolkit sees none of them,
    // so none ("-platform xcb") can ask it for a display.
    const QStringList arguments = os::programArguments(argc, argv);
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    Init_Application();

    AppContext context;
    const Program_Folders folders = Find_Program_Folders();
    context.values.User_Bcc = startup::Find_Volume_Serial(context, os::systemRoot());
    startup::Init_Globals(context, folders.settings);
    context.values.Reports_Folder = folders.reports;
    settings_files::Read_Local_Setup_File(context);
    context.values.Session_Tag = startup::Generate_Session_Tag();

    Runner_Streams streams;
    streams.out = [](const QString& text) {
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    };
    streams.err = [](const QString& line) {
        os::writeStandardError((line + QLatin1Char('\n')).toLocal8Bit());
    };
    streams.progress = os::standardErrorIsTerminal();
    return Run_Report_Command(context, arguments, streams);
}
