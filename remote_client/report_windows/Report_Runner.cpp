#include "remote_client/report_windows/Report_Runner.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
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
#include "remote_client/bills/Bill_Import.h"
#include "remote_client/main/Init_Application.h"
#include "remote_client/main/MainServices.h"
#include "remote_client/main/Modal_Windows.h"
#include "remote_client/main/Show_Report_Preview.h"
#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Window.h"
#include "remote_client/report_windows/Report_Windows.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/Mail_Settings.h"
#include "remote_client/startup/Settings_Files.h"
#include "remote_client/startup/Startup.h"

namespace {

const QString Program = QStringLiteral("remote_client");

// A failure the runner reports in one line and ends with.
struct Runner_Error {
    // The struct is not a std::exception, so Run_Report_Command catches it separately and prints
    // the text unchanged after the program name. Text from elsewhere, such as a dialog or the
    // report itself, should go through One_Line() before it is put in here.
    QString message;
};

// One line: the message boxes' paragraph breaks become blanks.
QString One_Line(QString text) {
    // The pair is replaced first so that a paragraph break counts as one blank. simplified() then
    // trims the ends and shrinks each run of blanks to one: "a\r\rb\n" becomes "a b".
    text.replace(QStringLiteral("\r\r"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// ---- the reports' own options --------------------------------------------

// What an option's value is set against: the run's choices and the
// report's definition, with the context for the lists' rows.
struct Option_Target {
    AppContext& context;
    const Report_Definition& report;
    Report_Choices& choices;
};

// Sets one choice from the option's value; throws Runner_Error when the
// value does not fit the control it stands for.
using Option_Setter = std::function<void(const Option_Target&, const QString& value)>;

struct Option_Spec {
    QString name;     // "extensions"
    QString value;    // "LIST"; empty for a switch
    QString control;  // the window's control it stands for
    QString help;
    Option_Setter set;
    // Whether a report offers it, by its definition.
    std::function<bool(const Report_Definition&)> offered;
};

// Whether the list's keys are codes the server masks for this session.
bool Names_Masked_Codes(const Option_Target& t, const Report_List& list) {
    const int level = t.context.values.Password_Level;
    return (list.option == QLatin1String("pins") ||
            list.option == QLatin1String("account-codes")) &&
           level != 5 && level != 9 && t.context.Server_Masks_Codes();
}

// The keys of the lines a user would tick: the list is read as the window
// fills it, so a key the window would not offer (not on the server, or
// not at this password level) is refused rather than silently left out.
void Tick_Keys(const Option_Target& t, const QString& value) {
    const Report_List& list = *t.report.controls.list;
    QList<Report_List_Line> lines;
    try {
        const db::Result rows = t.context.session().exec(list.source.sql, list.source.params);
        lines = List_Lines(list.source, rows, t.context.values.Password_Level);
    } catch (const db::Error& e) {
        t.context.logbook().Log_Exception(list.source.logSource, e.message(), list.source.routine);
    }
    const QStringList typed = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (typed.isEmpty()) throw Runner_Error{QStringLiteral("no %1 given").arg(list.noun)};
    QSet<int> ticked;
    for (const QString& given : typed) {
        const QString key = given.trimmed();
        bool found = false;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].key.trimmed() != key) continue;
            ticked.insert(i);
            found = true;
        }
        if (!found && Names_Masked_Codes(t, list))
            // The server shows these codes masked below level 5, so they are
            // named by their masks there, and a code typed in clear is not
            // looked up: the answer would tell whether the code exists.
            throw Runner_Error{QStringLiteral("there is no %1 \"%2\" to choose: below level 5 "
                                              "the server shows %1s by their masks (\"*****\" "
                                              "and a number); name them so, or run at level 5 or 9")
                                   .arg(list.noun, key)};
        if (!found)
            throw Runner_Error{
                QStringLiteral("there is no %1 \"%2\" to choose").arg(list.noun, key)};
    }
    // In list order, as the window hands the ticked lines on.
    t.choices.keys.clear();
    for (int i = 0; i < lines.size(); ++i)
        if (ticked.contains(i) && !lines[i].key.isEmpty()) t.choices.keys << lines[i].key;
}

bool Has_List(const Report_Definition& d, const QString& option) {
    return d.controls.list && d.controls.list->option == option;
}

Option_Spec Keys_Option(const char* name, const char* listName, const char* what) {
    const QString option = QString::fromLatin1(name), noun = QString::fromLatin1(what);
    return {option,
            QStringLiteral("LIST"),
            QString::fromLatin1(listName),
            QStringLiteral("only these %1s (keys separated by commas)").arg(noun),
            Tick_Keys,
            [option](const Report_Definition& d) { return Has_List(d, option); }};
}

const Option_Spec& Option(const QString& name);

// In the order the help lists a report's options.
const QList<Option_Spec>& All_Options() {
    static const QList<Option_Spec> options = {
        {QStringLiteral("page-breaks"),
         {},
         QStringLiteral("chkBoxPageBreak"),
         QStringLiteral("Insert Report Page Breaks"),
         [](const Option_Target& t, const QString&) { t.choices.pageBreaks = true; },
         [](const Report_Definition& d) { return d.info.pageBreakBox; }},
        {QStringLiteral("type"), QStringLiteral("TYPE"), QStringLiteral("Report Type:"),
         QStringLiteral("longest (default), expensive, frequent, active-extensions, active-pins"),
         [](const Option_Target& t, const QString& v) {
             const QList<Company_Top_Type>& types = Company_Top_Types();
             for (int i = 0; i < types.size(); ++i)
                 if (types[i].name == v.trimmed().toLower()) {
                     t.choices.type = i + 1;
                     return;
                 }
             throw Runner_Error{QStringLiteral("\"%1\" is not a report type (longest, expensive, "
                                               "frequent, active-extensions, active-pins)")
                                    .arg(v)};
         },
         [](const Report_Definition& d) { return d.controls.reportTypes; }},
        {QStringLiteral("top"), QStringLiteral("N"), QStringLiteral("suiSpinRange"),
         QStringLiteral("the list length (Range:), 0 to 100000"),
         [](const Option_Target& t, const QString& v) {
             bool ok = false;
             const int n = v.trimmed().toInt(&ok);
             if (!ok || n < 0 || n > Range_Box_Maximum || v.trimmed().startsWith(u'+'))
                 throw Runner_Error{
                     QStringLiteral("--top takes a whole number from 0 to 100000, not \"%1\"")
                         .arg(v)};
             t.choices.top = QString::number(n);
         },
         [](const Report_Definition& d) { return d.info.rangeBox; }},
        Keys_Option("extensions", "cxListBox_Extensions", "extension"),
        Keys_Option("departments", "cxListBox_Departments", "department"),
        Keys_Option("pins", "cxListBox_PinNumber", "PIN number"),
        Keys_Option("account-codes", "cxListBox_AccountCodes", "account code"),
        Keys_Option("trunks", "cxListBox_TrunkLines", "trunk line"),
        Keys_Option("destinations", "cxListBox_Destinations", "destination number"),
        {QStringLiteral("number"), QStringLiteral("TEXT"), QStringLiteral("edtNumber"),
         QStringLiteral("Number Search (* = Wildcard)"),
         [](const Option_Target& t, const QString& v) { t.choices.number = v; },
         [](const Report_Definition& d) { return d.controls.numberSearch; }},
        {QStringLiteral("call-types"), QStringLiteral("I,IT,O,OT,U"),
         QStringLiteral("chkIn chkInTrf chkOut chkOutTrf chkUn"),
         QStringLiteral("only these call types"),
         [](const Option_Target& t, const QString& v) {
             QStringList wanted;
             for (const QString& type : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                 wanted << type.trimmed().toUpper();
             for (const QString& type : wanted)
                 if (!All_Call_Types().contains(type))
                     throw Runner_Error{
                         QStringLiteral("\"%1\" is not a call type (I, IT, O, OT or U)").arg(type)};
             if (wanted.isEmpty()) throw Runner_Error{QStringLiteral("no call type given")};
             t.choices.callTypes.clear();
             for (const QString& type : All_Call_Types())
                 if (wanted.contains(type)) t.choices.callTypes << type;
         },
         [](const Report_Definition& d) { return d.controls.callTypes; }},
        {QStringLiteral("cost-greater"), QStringLiteral("AMOUNT"), QStringLiteral("edtCallCost"),
         QStringLiteral("Cost Greater: (e.g. 5.00)"),
         [](const Option_Target& t, const QString& v) {
             // What the window's edit takes: as many characters as it
             // holds, read by the window's own rule.
             if (v.trimmed().size() > Cost_Greater_Max_Length || !Cost_Greater_Amount(v))
                 throw Runner_Error{
                     QStringLiteral("--cost-greater takes an amount such as 5.00, not \"%1\"")
                         .arg(v)};
             t.choices.cost = v.trimmed();
         },
         [](const Report_Definition& d) { return d.controls.callOptions; }},
        {QStringLiteral("duration-greater"), QStringLiteral("hh:mm:ss"),
         QStringLiteral("ovcHours ovcMinutes ovcSeconds"), QStringLiteral("Duration Greater:"),
         [](const Option_Target& t, const QString& v) {
             // Each part what its field of the window takes.
             const QStringList parts = v.trimmed().split(QLatin1Char(':'));
             if (parts.size() != 3 || std::any_of(parts.begin(), parts.end(), [](const QString& p) {
                     return !Duration_Field_Value(p);
                 }))
                 throw Runner_Error{
                     QStringLiteral("--duration-greater takes hh:mm:ss, not \"%1\"").arg(v)};
             t.choices.hours = parts[0].trimmed();
             t.choices.minutes = parts[1].trimmed();
             t.choices.seconds = parts[2].trimmed();
         },
         [](const Report_Definition& d) { return d.controls.callOptions; }},
        {QStringLiteral("bill"), QStringLiteral("ID"), QStringLiteral("spinBill"),
         QStringLiteral("the carrier's bill to check, by its number in the list of bills"),
         [](const Option_Target& t, const QString& v) {
             const std::optional<qint64> bill = Bill_Number(v);
             if (!bill)
                 throw Runner_Error{
                     QStringLiteral("--bill takes a bill's number, not \"%1\"").arg(v)};
             if (t.context.session()
                     .exec(QStringLiteral("SELECT 1 FROM Bills WHERE Bill_ID = $1"), {*bill})
                     .empty())
                 throw Runner_Error{QStringLiteral("there is no bill %1").arg(*bill)};
             t.choices.bill = QString::number(*bill);
         },
         [](const Report_Definition& d) { return d.controls.bill; }},
        {QStringLiteral("or"),
         {},
         QStringLiteral("rdoOR"),
         QStringLiteral("cost OR duration (default AND)"),
         [](const Option_Target& t, const QString&) { t.choices.costOrDuration = true; },
         [](const Report_Definition& d) { return d.controls.callOptions; }},
    };
    return options;
}

// An unknown name gets a shared entry whose name is empty and whose setter is unset. Callers must
// test the name before they use `set`, since calling an empty std::function throws.
const Option_Spec& Option(const QString& name) {
    for (const Option_Spec& o : All_Options())
        if (o.name == name) return o;
    static const Option_Spec none;
    return none;
}

// The options a report offers, in the help's order.
QStringList Report_Options(const Report_Definition& d) {
    QStringList names;
    for (const Option_Spec& o : All_Options())
        if (o.offered(d)) names << o.name;
    return names;
}

// ---- the date range ------------------------------------------------------

// The date-range box's names (but "Custom"), then the call-centre list's
// months and years before this one; any case.
std::optional<Report_Date_Range> Named_Range(const QString& name, const QDate& today) {
    // The position in this list is also the choice number given to Range_For_Choice(), so the two
    // must keep the same order. Position 0 is skipped because a custom range has no fixed dates.
    const QStringList& names = Range_Names();
    for (int i = 1; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return Range_For_Choice(i, today).Range;
    // The times are plain text inside the date format. A QDate has no hours, so 00:00 and 23:59
    // are copied as they stand and the span covers both end days in full.
    const auto span = [](const QDate& first, const QDate& last) {
        return Report_Date_Range{first.toString(QStringLiteral("yyyy-MM-dd 00:00")),
                                 last.toString(QStringLiteral("yyyy-MM-dd 23:59"))};
    };
    // Going back one day from the first of this month finds the end of the last one whatever its
    // length. On 15 March this gives 1 February to 28 February, or to the 29th in a leap year. In
    // January the same steps cross into the year before.
    const QDate thisMonth(today.year(), today.month(), 1);
    if (name.compare(QLatin1String("Last-Month"), Qt::CaseInsensitive) == 0)
        return span(thisMonth.addMonths(-1), thisMonth.addDays(-1));
    if (name.compare(QLatin1String("Last-Year"), Qt::CaseInsensitive) == 0)
        return span(QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31));
    return std::nullopt;
}

// These names appear in the help and in the error for an unknown range, so a name added to
// Named_Range() has to be added here too.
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
    QStringList mailTo;
    std::optional<QString> mailSubject;
    QList<std::pair<QString, QString>> options;  // the report's own, in order
    // --import-bill FILE --trunk N --format NAME [--skip-bad-lines]
    std::optional<QString> importBill;
    QString trunk, format;
    bool skipBadLines = false;
};

Command Parse(const QStringList& arguments) {
    Command c;
    static const QStringList general = {
        QStringLiteral("report"),  QStringLiteral("range"),        QStringLiteral("from"),
        QStringLiteral("to"),      QStringLiteral("level"),        QStringLiteral("password-file"),
        QStringLiteral("pdf"),     QStringLiteral("xlsx"),         QStringLiteral("csv"),
        QStringLiteral("mail-to"), QStringLiteral("mail-subject"), QStringLiteral("import-bill"),
        QStringLiteral("trunk"),   QStringLiteral("format")};
    // The runner's own switches (the reports' are among their options).
    static const QStringList switches = {QStringLiteral("skip-bad-lines")};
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
            switches.contains(name) || (!general.contains(name) && !Option(name).name.isEmpty() &&
                                        Option(name).value.isEmpty());
        if (!general.contains(name) && !switches.contains(name) && Option(name).name.isEmpty())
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
        } else if (name == QLatin1String("mail-to")) {
            for (const QString& to : v.split(QLatin1Char(','), Qt::SkipEmptyParts))
                c.mailTo << to.trimmed();
            if (c.mailTo.isEmpty())
                throw Runner_Error{QStringLiteral("--mail-to needs an address")};
            for (const QString& to : c.mailTo)
                if (const QString p = mail::addressProblem(to); !p.isEmpty())
                    throw Runner_Error{QStringLiteral("--mail-to: ") + p};
        } else if (name == QLatin1String("mail-subject")) {
            c.mailSubject = v;
        } else if (name == QLatin1String("import-bill")) {
            c.importBill = v;
        } else if (name == QLatin1String("trunk")) {
            c.trunk = v;
        } else if (name == QLatin1String("format")) {
            c.format = v;
        } else if (name == QLatin1String("skip-bad-lines")) {
            c.skipBadLines = true;
        } else {
            c.options.append({name, v});
        }
    }
    return c;
}

QString Help(const Report_Definition* only) {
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
            "  --mail-to ADDR[,ADDR...]  mails the files written, attached, through the mail\n"
            "                       server of workstation.kvx [Mail]\n"
            "  --mail-subject TEXT  the mail's subject (default: the report's name and range)\n"
            "  --report NAME --help the options of one report\n\n"
            "Usage: remote_client --import-bill FILE --trunk N --format NAME [--skip-bad-lines]\n"
            "                     --level 9 --password-file FILE\n\n"
            "Imports a carrier's bill (CSV in a format kept on the server by name) for one trunk\n"
            "and prints \"bill ID: N lines stored, M skipped\". A malformed line refuses the\n"
            "whole file unless --skip-bad-lines is given; nothing is stored half.\n\n"
            "Reports and their own options:\n");
    }
    for (const Report_Window_Entry& e : Report_Registry()) {
        const Report_Definition& r = *e.definition;
        if (only && &r != only) continue;
        h += QStringLiteral("  %1 (%2)\n").arg(r.runnerName, r.windowClass);
        for (const QString& name : Report_Options(r)) {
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
    // Information texts are dropped so that a harmless note cannot replace the reason for a
    // failure. Of the others only the latest is kept, and Run() quotes it when the connection
    // fails or the report does not start.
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
    // Texts of other modes are dropped, and without `progress` nothing is written at all. The line
    // goes to the error stream, so standard output carries only the help.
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

    // The report with its first page laid out: the rest is laid out here
    // when pages are written.
    void Deliver(report::Report& rpt) override {
        const report::ExportSettings settings = Program_Export_Settings();
        if (Needs_Pages()) Lay_Out_Writing_Pdf(rpt, settings);
        const std::shared_ptr<const report::ReportDocument> doc = rpt.document();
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

    // Only the PDF and the workbook are written from pages.
    bool Needs_Pages() const override {
        return !command_.pdf.isEmpty() || !command_.xlsx.isEmpty();
    }

    void Run_Failed(const QString& message) override { failure = message; }

    QString templatePath;
    Report_Window_Info run;  // the run's template and audit texts
    bool delivered = false;
    // Optional, so that a failure with an empty message still differs from no failure.
    std::optional<QString> failure;

private:
    static QString Cannot_Write(const QString& path, const QString& error) {
        return QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), error);
    }

    // Lays out the rest of the report and writes the PDF files as it goes:
    // each page goes to their writers as soon as it is finished, so the
    // pages are built and written while the next ones are laid out (the
    // total page count is filled in at the end).
    void Lay_Out_Writing_Pdf(report::Report& rpt, const report::ExportSettings& settings) {
        const std::shared_ptr<const report::ReportDocument> doc = rpt.document();
        std::vector<std::unique_ptr<report::PdfExporter>> pdfs;
        for (const QString& path : command_.pdf) {
            auto pdf = std::make_unique<report::PdfExporter>(settings.pdfCreator, doc->title);
            pdf->setAuthor(settings.pdfAuthor);
            pdf->setSubject(settings.pdfSubject);
            if (!pdf->begin(*doc, path))
                throw std::runtime_error(Cannot_Write(path, pdf->errorString()).toStdString());
            pdfs.push_back(std::move(pdf));
        }
        int handed = 0;
        const auto write = [&](const report::ReportDocument& laidOut) {
            for (; handed < laidOut.pageCount(); ++handed) {
                for (size_t i = 0; i < pdfs.size(); ++i)
                    if (!pdfs[i]->addPageOf(laidOut, handed))
                        throw std::runtime_error(
                            Cannot_Write(command_.pdf[qsizetype(i)], pdfs[i]->errorString())
                                .toStdString());
                if (streams_.progress && !pdfs.empty() && (handed + 1) % 1000 == 0)
                    streams_.err(QStringLiteral("%1: page %2 laid out and written")
                                     .arg(Program)
                                     .arg(handed + 1));
            }
        };
        // A stopped layout leaves no report; the exporters drop their files.
        if (!rpt.finishLayout(write)) throw std::runtime_error("the report's layout was stopped");
        for (size_t i = 0; i < pdfs.size(); ++i) {
            const QString& path = command_.pdf[qsizetype(i)];
            if (!pdfs[i]->finish())
                throw std::runtime_error(Cannot_Write(path, pdfs[i]->errorString()).toStdString());
            if (streams_.progress)
                streams_.err(QStringLiteral("%1: %2: page %3 of %3")
                                 .arg(Program, QDir::toNativeSeparators(path))
                                 .arg(handed));
        }
    }

    void Export(const report::ReportDocument& doc, report::Exporter& exporter,
                const QString& path) {
        QString error;
        // Starts below any real percentage, so that 0 percent can be printed as well.
        int shown = -1;
        const auto step = [&](int done, int total) {
            if (!streams_.progress || total <= 0) return true;
            // Widened first, since done * 100 could overflow an int for a very large document.
            const int percent = int(qint64(done) * 100 / total);
            // Prints a line once for each full ten percent and at the end. With 200 pages, page 20
            // prints at 10 percent, and page 21, still 10 percent, does not. With 3 pages, 33 and
            // 66 percent print nothing and only the last page does.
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

// Mails the files written to the addresses of --mail-to; a failure that
// may pass (the server away, a 4xx refusal) is tried again after the [Mail]
// settings' delay, doubling, and every failed attempt is logged. The last
// failure fails the run, its files left written.
void Mail_Files(AppContext& context, const Command& c, const Report_Definition& report,
                const Report_Date_Range& range, const settings_files::Mail_Settings& settings,
                const Runner_Streams& streams) {
    mail::Message m;
    m.to = c.mailTo;
    m.subject = c.mailSubject.value_or(
        QStringLiteral("Kalvo Remote: %1, %2 to %3").arg(report.runnerName, range.From, range.To));
    m.body = QStringLiteral("The report %1 for %2 to %3, attached.\n")
                 .arg(report.runnerName, range.From, range.To);
    for (const QStringList* files : {&c.pdf, &c.xlsx, &c.csv})
        for (const QString& f : *files) m.attachments.append({f});
    const QString source = QString::fromLatin1(Runner_Source);
    const mail::SendResult r = mail::sendWithRetries(
        settings.smtp, m, settings.attempts, settings.retrySeconds * 1000,
        [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); },
        [&](const QString& line) {
            streams.err(Program + QStringLiteral(": ") + line);
            context.logbook().Log_Exception(source, line, QStringLiteral("Mail not sent"));
        });
    if (!r.ok)
        throw Runner_Error{QStringLiteral("the files are written, but the mail to %1 could not be "
                                          "sent: %2")
                               .arg(c.mailTo.join(QStringLiteral(", ")), r.error)};
}

// Nothing of a run may wait for a person; the caller's own dialogs,
// services and modal runner are back when it ends.
struct Runner_Restore {
    AppContext& context;
    DialogService* dialogs = context.dialogs;
    MainServices* services = context.services;
    std::function<int(QDialog&)> modal = context.Show_Modal;
    std::function<void(const QString&, const QString&)> replicaWarning =
        context.Report_Server_Warning;
    ~Runner_Restore() {
        context.dialogs = dialogs;
        context.services = services;
        context.Show_Modal = modal;
        context.Report_Server_Warning = replicaWarning;
    }
};

// Connects through the data module as the program starts, and writes the
// session's "Connect" entry; throws Runner_Error when it cannot.
void Connect_Runner(AppContext& context, TDataModule1& dataModule, const Runner_Dialogs& dialogs) {
    Session_Values& v = context.values;
    v.Connect_Failed = false;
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
}

// The session's "Disconnect" entry when the run ends, however it ends.
struct Runner_Disconnect {
    AppContext& context;
    ~Runner_Disconnect() { context.logbook().Log_Remote_Session(2, QStringLiteral("Disconnect")); }
};

// --import-bill: a carrier's bill read and stored as the bills window
// imports it, the password's level checked first (the server keeps bills at
// level 9). One line on standard output when it is stored.
int Import_Bill_Run(AppContext& context, const Command& c, const Runner_Streams& streams) {
    const bool reportOptions = !c.report.isEmpty() || !c.range.isEmpty() || !c.from.isEmpty() ||
                               !c.to.isEmpty() || !c.pdf.isEmpty() || !c.xlsx.isEmpty() ||
                               !c.csv.isEmpty() || !c.mailTo.isEmpty() || c.mailSubject ||
                               !c.options.isEmpty();
    if (reportOptions)
        throw Runner_Error{QStringLiteral(
            "--import-bill runs no report: it takes --trunk, --format, --skip-bad-lines, --level "
            "and --password-file only")};
    if (c.importBill->isEmpty()) throw Runner_Error{QStringLiteral("--import-bill needs a file")};
    if (c.trunk.trimmed().isEmpty())
        throw Runner_Error{QStringLiteral("--import-bill needs the bill's trunk: give --trunk N")};
    if (c.format.trimmed().isEmpty())
        throw Runner_Error{
            QStringLiteral("--import-bill needs the carrier's format: give --format NAME")};
    const QString password = Level_Password(c);

    Runner_Dialogs dialogs;
    Runner_Services services(streams);
    const Runner_Restore restore{context};
    context.dialogs = &dialogs;
    context.services = &services;
    context.Show_Modal = [](QDialog&) { return int(QDialog::Rejected); };
    TDataModule1 dataModule(context);
    Connect_Runner(context, dataModule, dialogs);
    const Runner_Disconnect disconnect{context};
    context.values.Password_Level = Checked_Level(context, c, password);

    const QString source = QString::fromLatin1(Runner_Source) + QStringLiteral(": Import_Bill");
    try {
        const Bill_File file = Read_Bill_File(context, *c.importBill, c.trunk, c.format);
        const Bill_Stored stored = Store_Bill(context, file, c.skipBadLines, source);
        constexpr int Shown_Skipped = 10;
        for (qsizetype i = 0; i < file.parsed.bad.size() && i < Shown_Skipped; ++i)
            streams.err(Program + QStringLiteral(": skipped ") + Bad_Line_Text(file.parsed.bad[i]));
        if (file.parsed.bad.size() > Shown_Skipped)
            streams.err(Program + QStringLiteral(": skipped %1 more lines")
                                      .arg(file.parsed.bad.size() - Shown_Skipped));
        if (!stored.matchFailure.isEmpty())
            streams.err(Program +
                        QStringLiteral(": warning: bill %1 is stored but its lines could not be "
                                       "matched to the calls: %2")
                            .arg(stored.billId)
                            .arg(One_Line(stored.matchFailure)));
        streams.out(QStringLiteral("bill %1: %2 lines stored, %3 skipped\n")
                        .arg(stored.billId)
                        .arg(stored.lines)
                        .arg(stored.skipped));
        return 0;
    } catch (const Bill_Import_Error& e) {
        throw Runner_Error{One_Line(e.text)};
    }
}

int Run(AppContext& context, const QStringList& arguments, const Runner_Streams& streams) {
    const Command c = Parse(arguments);
    if (c.importBill && !c.help) return Import_Bill_Run(context, c, streams);
    if (!c.trunk.isEmpty() || !c.format.isEmpty() || c.skipBadLines)
        throw Runner_Error{
            QStringLiteral("--trunk, --format and --skip-bad-lines go with --import-bill")};
    const Report_Window_Entry* found = c.report.isEmpty() ? nullptr : Find_Report_Entry(c.report);
    const Report_Definition* entry = found ? found->definition : nullptr;
    if (!c.report.isEmpty() && !entry)
        throw Runner_Error{QStringLiteral("unknown report \"%1\" (one of %2)")
                               .arg(c.report, Runner_Report_Names().join(QStringLiteral(", ")))};
    if (c.help) {
        streams.out(Help(entry));
        return 0;
    }
    if (!entry) throw Runner_Error{QStringLiteral("no report named: give --report NAME")};
    for (const auto& [name, value] : c.options)
        if (!Option(name).offered(*entry))
            throw Runner_Error{
                QStringLiteral("the report %1 has no option --%2 (see --report %1 --help)")
                    .arg(entry->runnerName, name)};
    // A bill's report covers the bill's own days: it takes a bill, no range.
    const bool byBill = entry->controls.bill;
    if (byBill && (!c.range.isEmpty() || !c.from.isEmpty() || !c.to.isEmpty()))
        throw Runner_Error{
            QStringLiteral("the report %1 takes no date range: it covers the days of its bill")
                .arg(entry->runnerName)};
    if (byBill && std::none_of(c.options.begin(), c.options.end(),
                               [](const auto& o) { return o.first == QLatin1String("bill"); }))
        throw Runner_Error{QStringLiteral("no bill: give --bill ID")};
    const Report_Date_Range range =
        byBill ? Report_Date_Range{} : Chosen_Range(c, context.now().date());
    Check_Targets(c);
    const QString password = Level_Password(c);
    // The mail's settings and subject are checked before the report runs:
    // a run whose mail cannot go costs nothing.
    settings_files::Mail_Settings mailSettings;
    if (!c.mailTo.isEmpty() || c.mailSubject) {
        if (c.mailTo.isEmpty())
            throw Runner_Error{QStringLiteral("--mail-subject needs --mail-to")};
        if (c.mailSubject && std::any_of(c.mailSubject->begin(), c.mailSubject->end(),
                                         [](QChar ch) { return ch.unicode() < 0x20; }))
            throw Runner_Error{QStringLiteral("--mail-subject may not hold a line break")};
        mailSettings = settings_files::Read_Mail_Settings(context);
        if (!mailSettings.problem.isEmpty()) throw Runner_Error{mailSettings.problem};
    }
    const auto mailed = [&]() {
        if (c.mailTo.isEmpty()) return 0;
        Mail_Files(context, c, *entry, range, mailSettings, streams);
        return 0;
    };

    Runner_Dialogs dialogs;
    Runner_Services services(streams);
    const Runner_Restore restore{context};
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
    TDataModule1 dataModule(context);
    Connect_Runner(context, dataModule, dialogs);
    const Runner_Disconnect disconnect{context};

    v.Password_Level = Checked_Level(context, c, password);

    Runner_Output output(context, c, streams);
    // The report's choices from the options alone: the kept choices of its
    // window are the user's, not a scheduled run's.
    Report_Choices choices;
    choices.range = range;
    choices.top = QString::number(entry->info.rangeDefault);
    choices.level = v.Password_Level;
    for (const auto& [name, value] : c.options)
        Option(name).set(Option_Target{context, *entry, choices}, value);
    // The run goes the windows' one run path, without a window: its
    // variables, failure entry and boxes as a window of the report would
    // give them, its report to the files.
    struct Clear_Range_Text {
        AppContext& context;
        bool clears;
        ~Clear_Range_Text() {
            if (clears) context.Reports.DateTimeRange_Text.clear();
        }
    } clearRangeText{context, entry->info.clearsRangeTextOnClose};
    context.Reports.DateTimeRange_Text = choices.range.Heading();
    Report_Window_Info run = entry->Run_Info(choices);
    output.Run_Starting(run);

    const int auditFailures = context.logbook().Audit_Failures();
    if (!QFileInfo::exists(Report_Template_Path(context, run.templateFile))) {
        context.dialogs->warning(
            QStringLiteral("Missing report files.\r\rPlease reinstall required report files"));
    } else {
        struct Runner_Sink : Report_Run_Sink {
            AppContext& context;
            const Report_Window_Info& run;
            const Report_Choices& choices;
            Runner_Output& output;
            Runner_Sink(AppContext& c, const Report_Window_Info& r, const Report_Choices& ch,
                        Runner_Output& o)
                : context(c), run(r), choices(ch), output(o) {}
            QVariant Variable(const QString& name) const override {
                return Report_Run_Variable(
                    context, run, name, [this] { return choices.pageBreaks; },
                    [](const QString& key) {
                        return key == QLatin1String("options") ? QVariant(QString()) : QVariant();
                    });
            }
            void Release_Busy() override {}
            bool Needs_Pages() const override { return output.Needs_Pages(); }
            // Nobody looks at a run's files while they are written.
            bool Waits_For_User() const override { return false; }
            // The output lays out the rest of the report, writing its PDF
            // files as it goes (the data alone is written from the rows).
            void Deliver(report::Report& rpt) override { output.Deliver(rpt); }
            void Run_Failed(const QString& message) override {
                Report_Run_Failed_Entry(context, run, message);
                output.Run_Failed(message);
            }
            void Show_Error(const QString& message) override { context.dialogs->error(message); }
        } sink(context, run, choices, output);
        Report_Run_Result result;
        Run_Report_Path(
            context, [entry, &choices] { return entry->script(choices); }, run, false, sink,
            result);
    }
    if (output.delivered) {
        if (context.logbook().Audit_Failures() == auditFailures) return mailed();
        // An unaudited run is no success: its entry once more, on a fresh
        // connection (the last may have died under it).
        const Report_Window_Info& run = output.run;
        context.session().close();
        dataModule.DataModuleCreate();
        // The same entry with its key: stored once even when the first
        // attempt's answer was lost after the server had kept it.
        if (!v.Connect_Failed && context.logbook().Write_Failed_Audit_Again()) return mailed();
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
    for (const Report_Window_Entry& e : Report_Registry()) names << e.definition->runnerName;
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

    Use_Modal_Windows(context);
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
