/*
 * Builds the dialog that report windows share and carries a run from its controls to the preview
 * or an output. One constructor makes the common boxes and restores the kept settings; the other
 * calls it, then adds the controls a definition asks for. A run reads the controls through
 * Choices(), from which Run_Info() and Build_Script() take their texts and statements, and
 * Run_Report_Path calls back into the window through a sink. run_ must be set before that, since
 * template variables and the failure entry read it. The destructor writes the settings back.
 */
#include "remote_client/report_windows/Report_Window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "platform/report/preview_dialog.h"
#include "platform/report/preview_services.h"
#include "platform/report/report.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/placement_store.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/main/MainServices.h"
#include "remote_client/main/Show_Report_Preview.h"
#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Call_Options.h"
#include "remote_client/report_windows/Report_Call_Types.h"
#include "remote_client/report_windows/Report_Check_List.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_Script.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Work_Tables.h"

// The definitions number the kept placement as the placement store does.
static_assert(Kept_Placement::Height == int(PlacementStore::Height) &&
              Kept_Placement::Left == int(PlacementStore::Left) &&
              Kept_Placement::Top == int(PlacementStore::Top) &&
              Kept_Placement::Width == int(PlacementStore::Width) &&
              Kept_Placement::WindowState == int(PlacementStore::WindowState) &&
              Kept_Placement::All == PlacementStore::AllGeometry);

// run_ is copied from the member info_, not from the parameter, which has been moved from by then;
// this relies on info_ being declared before run_. The copy lets Report_Variable answer before a
// first run.
TReport_Window::TReport_Window(AppContext& context, Report_Window_Info info, QWidget* parent)
    : QDialog(parent), context_(context), info_(std::move(info)), run_(info_) {
    setObjectName(info_.objectName);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(info_.heading, this));

    dateRange_ = new Report_Date_Range_Box(context_, this);
    layout->addWidget(dateRange_);
    if (info_.pageBreakBox) {
        chkBoxPageBreak = new QCheckBox(QStringLiteral("Insert Report Page Breaks"), this);
        chkBoxPageBreak->setObjectName(QStringLiteral("chkBoxPageBreak"));
        layout->addWidget(chkBoxPageBreak);
    }
    if (info_.rangeBox) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Range:"), this));
        suiSpinRange = new QSpinBox(this);
        suiSpinRange->setObjectName(QStringLiteral("suiSpinRange"));
        // The range is set before the value: a new spin box allows 0 to 99 and would cut a default
        // of 100 to 99.
        suiSpinRange->setRange(0, Range_Box_Maximum);
        suiSpinRange->setValue(info_.rangeDefault);
        row->addWidget(suiSpinRange);
        row->addStretch(1);
        layout->addLayout(row);
    }
    // Empty here; it holds the place above the buttons for controls that the second constructor or
    // a derived window adds later.
    filters_ = new QVBoxLayout;
    layout->addLayout(filters_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnRun = new QPushButton(QStringLiteral("Run Report"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnRun->setDefault(true);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(btnRun);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(btnRun, &QPushButton::clicked, this, &TReport_Window::btnRunClick);
    connect(cmdClose, &QPushButton::clicked, this, &TReport_Window::cmdCloseClick);

    // Comes last because it writes into the boxes made above and skips those that are null.
    Restore_Settings();
}

// The first constructor has finished, settings included, before this body runs, so
// Restore_Settings sees neither definition_ nor the controls made below.
TReport_Window::TReport_Window(AppContext& context, const Report_Definition& definition,
                               QWidget* parent)
    : TReport_Window(context, definition.info, parent) {
    definition_ = &definition;
    // The controls a definition describes; a window with controls of its
    // own adds those after.
    const Report_Controls& c = definition.controls;
    if (c.frequentNumbersButton) {
        auto* only =
            new QRadioButton(QStringLiteral(" Frequently Called Phone Numbers Report "), this);
        only->setObjectName(QStringLiteral("rdoFreqDialNum"));
        // A lone checked radio button cannot be clicked off, and no pointer to it is kept: it
        // shows which report this is and adds nothing to the choices.
        only->setChecked(true);
        filters_->addWidget(only);
    }
    if (c.list && c.listFrame == Report_Controls::List_Frame::Detail_Box) {
        auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), this);
        auto* layout = new QVBoxLayout(group);
        checkList_ = new Report_Check_List(context, *c.list, group);
        layout->addWidget(checkList_);
        filters_->addWidget(group, 1);
    } else if (c.list && c.listFrame == Report_Controls::List_Frame::Plain) {
        checkList_ = new Report_Check_List(context, *c.list, this);
        filters_->addWidget(checkList_, 1);
    } else if (c.list && c.listFrame == Report_Controls::List_Frame::Detail_Tabs) {
        // The number search, call types and call options are made only in this branch. With
        // another frame, or no list, their pointers stay null and Read_Choices leaves those fields
        // alone.
        auto* tabs = new QTabWidget(this);
        auto* detail = new QWidget(tabs);
        auto* detailLayout = new QVBoxLayout(detail);
        checkList_ = new Report_Check_List(context, *c.list, detail);
        detailLayout->addWidget(checkList_, 1);
        if (c.numberSearch) {
            auto* search = new QHBoxLayout;
            search->addWidget(new QLabel(QStringLiteral("Number Search:"), detail));
            edtNumber = new QLineEdit(detail);
            edtNumber->setObjectName(QStringLiteral("edtNumber"));
            search->addWidget(edtNumber, 1);
            search->addWidget(new QLabel(QStringLiteral("* = Wildcard"), detail));
            detailLayout->addLayout(search);
        }
        tabs->addTab(detail, QStringLiteral("  Additional Detail  "));
        if (c.callTypes) {
            callTypes_ = new Report_Call_Types(tabs);
            tabs->addTab(callTypes_, QStringLiteral(" Filters "));
        }
        if (c.callOptions) {
            callOptions_ = new Report_Call_Options(tabs);
            tabs->addTab(callOptions_, QStringLiteral("  Call Options "));
        }
        filters_->addWidget(tabs);
    }
    if (c.reportTypes) {
        auto* tabs = new QTabWidget(this);
        auto* page = new QWidget(tabs);
        auto* pageLayout = new QVBoxLayout(page);
        auto* group = new QGroupBox(QStringLiteral("Report Type:"), page);
        auto* groupLayout = new QVBoxLayout(group);
        // The order of Company_Top_Types() fixes the type numbers, as Read_Choices reports index +
        // 1. The shared group box as parent makes the buttons exclude each other.
        for (int t = 0; t < 5; ++t) {
            types_[t] = new QRadioButton(Company_Top_Types()[t].caption, group);
            types_[t]->setObjectName(Company_Top_Types()[t].button);
            groupLayout->addWidget(types_[t]);
        }
        pageLayout->addWidget(group);
        pageLayout->addStretch(1);
        tabs->addTab(page, QStringLiteral("  Group By Company "));
        filters_->addWidget(tabs, 1);
    }
    resize(c.width, c.height);
}

// A control that was not made leaves its field in c as it came in, so a derived window can call
// this and then add its own choices.
void TReport_Window::Read_Choices(Report_Choices& c) const {
    if (checkList_) c.keys = checkList_->Checked_Keys();
    if (edtNumber) c.number = edtNumber->text();
    if (callTypes_) c.callTypes = callTypes_->Checked_Types();
    if (callOptions_) callOptions_->Read(c);
    // The five buttons are made together or not at all, so testing the first is enough. With the
    // third one checked, t is 2 and the type becomes 3.
    if (types_[0]) {
        // No button chosen: the first type.
        c.type = 1;
        for (int t = 0; t < 5; ++t)
            if (types_[t]->isChecked()) c.type = t + 1;
    }
}

Report_Choices TReport_Window::Choices() const {
    // Fixed choices replace everything, the password level included; no control is read.
    if (fixed_) return *fixed_;
    Report_Choices c;
    c.range = dateRange_->range();
    c.pageBreaks = chkBoxPageBreak && chkBoxPageBreak->isChecked();
    // The range goes on as the box's text, not as a number; without the box, top keeps its
    // default.
    if (suiSpinRange) c.top = suiSpinRange->text();
    c.level = context_.values.Password_Level;
    Read_Choices(c);
    return c;
}

// Reads the choices afresh on each call, so texts that depend on them follow the controls.
Report_Window_Info TReport_Window::Run_Info() const {
    return definition_ ? definition_->Run_Info(Choices()) : info_;
}

// A window made from texts alone gets an empty script here and has to override this to have
// statements to run.
QList<Report_Statement> TReport_Window::Build_Script() {
    return definition_ ? definition_->script(Choices()) : QList<Report_Statement>{};
}

void TReport_Window::Run_Failed(const QString& message) {
    Report_Run_Failed_Entry(context_, run_, message);
}

TReport_Window::~TReport_Window() {
    // The child widgets still exist in this body, as QWidget's destructor deletes them later, so
    // their values can be read. The derived part is already gone, so nothing called from here may
    // depend on an override.
    Save_Settings();
    if (info_.clearsRangeTextOnClose) context_.Reports.DateTimeRange_Text.clear();
}

void TReport_Window::Restore_Settings() {
    if (info_.settingsFile.isEmpty()) return;
    PlacementStore store(info_.settingsFile);
    if (info_.keepsPlacement) store.restore(this, info_.keepsPlacement);
    // Starts from what the box holds, so an end that is not kept, or has no stored value, goes
    // back unchanged. With only Keep_To set, From stays as it was.
    Report_Date_Range range = dateRange_->range();
    if (info_.keeps & Report_Window_Info::Keep_From)
        range.From = store.value(QStringLiteral("Range/From"), range.From).toString();
    if (info_.keeps & Report_Window_Info::Keep_To)
        range.To = store.value(QStringLiteral("Range/To"), range.To).toString();
    dateRange_->setRange(range);
    if ((info_.keeps & Report_Window_Info::Keep_PageBreak) && chkBoxPageBreak)
        chkBoxPageBreak->setChecked(
            store.value(QStringLiteral("Options/PageBreak"), false).toBool());
    if ((info_.keeps & Report_Window_Info::Keep_Range) && suiSpinRange) {
        bool ok = false;
        // Read as text so that a missing or non-numeric entry fails the conversion and leaves the
        // definition's default in the box. A number outside the box's limits is clamped by
        // setValue.
        const int n = store.value(QStringLiteral("Options/Range")).toString().toInt(&ok);
        if (ok) suiSpinRange->setValue(n);
    }
}

// Uses the same keys and Keep_ flags as Restore_Settings; a key changed in one must be changed in
// the other.
void TReport_Window::Save_Settings() {
    // A window whose runs go to an output was nobody's to arrange.
    if (info_.settingsFile.isEmpty() || output_) return;
    PlacementStore store(info_.settingsFile);
    // One box at most: a file that cannot take the placement cannot take the choices.
    if (info_.keepsPlacement && !store.save(this, context_.dialogs, info_.keepsPlacement)) return;
    if (info_.keeps & Report_Window_Info::Keep_From)
        store.setValue(QStringLiteral("Range/From"), dateRange_->range().From);
    if (info_.keeps & Report_Window_Info::Keep_To)
        store.setValue(QStringLiteral("Range/To"), dateRange_->range().To);
    if ((info_.keeps & Report_Window_Info::Keep_PageBreak) && chkBoxPageBreak)
        store.setValue(QStringLiteral("Options/PageBreak"), chkBoxPageBreak->isChecked());
    if ((info_.keeps & Report_Window_Info::Keep_Range) && suiSpinRange)
        store.setValue(QStringLiteral("Options/Range"), suiSpinRange->value());
    store.sync(context_.dialogs);
}

void TReport_Window::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as when a minimised window is brought
    // back. Only the first show by the program goes on, so a date range the user has picked
    // survives hiding and showing again.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    if (!info_.title.isEmpty()) setWindowTitle(info_.title);
    // Replaces any range restored by the constructor. A window that is never shown does not get
    // here and keeps the restored one.
    if (info_.toTodayOnShow) dateRange_->Set_To_Today();
}

void TReport_Window::cmdCloseClick() {
    // Settings are not written here but in the destructor.
    close();
}

QString TReport_Window::Range_Condition(db::Params& params) const {
    // The leading :: picks the free function; the plain name would find this member, which takes
    // no range.
    return ::Range_Condition(dateRange_->range(), params);
}

QVariant TReport_Window::Window_Variable(const QString& name) const {
    // The comparison is exact, so only the lower-case name matches. It answers an empty string,
    // while unknown names get an invalid QVariant.
    if (name == QLatin1String("options")) return QString();
    return {};
}

QVariant TReport_Window::Report_Variable(const QString& name) const {
    // Texts come from run_, but page breaks are read through Choices() when the callback is
    // called, not stored with the run.
    return Report_Run_Variable(
        context_, run_, name, [this] { return Choices().pageBreaks; },
        [this](const QString& key) { return Window_Variable(key); });
}

void TReport_Window::btnRunClick() {
    BusyCursor busy;
    context_.Reports.DateTimeRange_Text = Choices().range.Heading();
    // Replaced before the output sees it: Run_Starting may edit run_ in place, and the template
    // check and the run below then use the edited texts.
    run_ = Run_Info();
    if (output_) output_->Run_Starting(run_);
    // Checked before the script is built, so a missing template costs no statement on the server.
    if (!QFileInfo::exists(Report_Template_Path(context_, run_.templateFile))) {
        // The normal cursor has to be back before the message box waits for the user.
        busy.release();
        if (context_.dialogs)
            context_.dialogs->warning(
                QStringLiteral("Missing report files.\r\rPlease reinstall required report files"),
                this);
        return;
    }
    Run_Report(busy, run_);
}

void TReport_Window::Run_Report(BusyCursor& busy, const Report_Window_Info& run) {
    // The window's end of the run: its variables, the preview or its output,
    // its failure texts and boxes.
    struct Window_Sink : Report_Run_Sink {
        // A local struct of a member function has that function's access, so the sink can reach
        // the window's private and protected members. It holds references only and lives on the
        // stack for the length of the run.
        TReport_Window& w;
        BusyCursor& busy;
        Window_Sink(TReport_Window& window, BusyCursor& cursor) : w(window), busy(cursor) {}
        QVariant Variable(const QString& name) const override { return w.Report_Variable(name); }
        void Release_Busy() override { busy.release(); }
        // The preview always needs pages; an output decides for itself.
        bool Needs_Pages() const override { return !w.output_ || w.output_->Needs_Pages(); }
        void Deliver(report::Report& rpt) override {
            if (w.output_) {
                // Files are written from the whole report, laid out here (the
                // data alone from the rows).
                if (w.output_->Needs_Pages()) rpt.finishLayout();
                w.output_->Deliver(rpt);
            } else {
                Show_Report_Preview(w.context_, rpt, &w, w.previewServices_);
            }
        }
        void Run_Failed(const QString& message) override {
            // The window's own handling, which a derived window may override, comes first, so the
            // failure entry is written before the output hears of it.
            w.Run_Failed(message);
            if (w.output_) w.output_->Run_Failed(message);
        }
        void Show_Error(const QString& message) override {
            // Without a dialog service the message is dropped.
            if (w.context_.dialogs) w.context_.dialogs->error(message, &w);
        }
    } sink(*this, busy);
    // The pages and rows reach lastRun_ as the run goes (the preview reads them).
    Run_Report_Path(
        context_, [this] { return Build_Script(); }, run, keepRows_, sink, lastRun_);
}
