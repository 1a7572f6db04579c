#include "remote_client/live/View_LiveRecords.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/widgets/placement_store.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/live/LiveGrid.h"
#include "remote_client/startup/AppContext.h"

namespace {

const char* const Placement_File = "Screen_LRSP.ini";
constexpr int Placement =
    PlacementStore::Height | PlacementStore::Left | PlacementStore::Top | PlacementStore::Width;
constexpr int Count_On_Show = 1000;

}  // namespace

TfrmView_LiveRecords::TfrmView_LiveRecords(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context), model_(Live_Records_Columns()) {
    setObjectName(QStringLiteral("frmView_LiveRecords"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(Window_Heading(QStringLiteral("View Live Records"), this));

    auto* entry = new QHBoxLayout;
    entry->addWidget(new QLabel(QStringLiteral("Display Last Records "), this));
    ovcLastX = new QLineEdit(this);
    ovcLastX->setObjectName(QStringLiteral("ovcLastX"));
    ovcLastX->setMaxLength(10);
    ovcLastX->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,10}")), ovcLastX));
    ovcLastX->setFixedWidth(
        ovcLastX->fontMetrics().horizontalAdvance(QStringLiteral("99999999999")) + 12);
    entry->addWidget(ovcLastX);
    btnOK = new QPushButton(QStringLiteral("Go"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);  // Enter in the count runs it
    entry->addWidget(btnOK);
    entry->addStretch(1);
    layout->addLayout(entry);

    cxGrid_LiveRecords = new QTableView(this);
    cxGrid_LiveRecords->setObjectName(QStringLiteral("cxGrid_LiveRecords"));
    Setup_Live_Grid(cxGrid_LiveRecords, &model_);
    // The columns share the grid's width, refitted whenever it changes.
    cxGrid_LiveRecords->horizontalHeader()->setStretchLastSection(true);
    cxGrid_LiveRecords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxGrid_LiveRecords->viewport()->installEventFilter(this);
    cxGrid_LiveRecords->setColumnHidden(column(QStringLiteral("cxGrid_LiveRecords_AccountCode")),
                                        true);
    cxGrid_LiveRecords->setColumnHidden(column(QStringLiteral("cxGrid_LiveRecords_PinCode")), true);
    layout->addWidget(cxGrid_LiveRecords, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    cmdClose->setMinimumWidth(90);
    footer->addWidget(cmdClose);
    layout->addLayout(footer);

    connect(btnOK, &QPushButton::clicked, this, &TfrmView_LiveRecords::btnOKClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmView_LiveRecords::cmdCloseClick);

    resize(1360, 700);
    PlacementStore(QString::fromLatin1(Placement_File)).restore(this, Placement);
}

TfrmView_LiveRecords::~TfrmView_LiveRecords() {
    PlacementStore(QString::fromLatin1(Placement_File)).save(this, Placement);
}

int TfrmView_LiveRecords::column(const QString& objectName) const {
    return Live_Column_Index(model_.columns(), objectName);
}

bool TfrmView_LiveRecords::columnVisible(const QString& objectName) const {
    const int c = column(objectName);
    return c >= 0 && !cxGrid_LiveRecords->isColumnHidden(c);
}

void TfrmView_LiveRecords::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

bool TfrmView_LiveRecords::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxGrid_LiveRecords->viewport() && event->type() == QEvent::Resize)
        Fit_Live_Columns(cxGrid_LiveRecords);
    return QDialog::eventFilter(watched, event);
}

void TfrmView_LiveRecords::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TfrmView_LiveRecords::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  View Live Records"));
    ovcLastX->setText(QString::number(Count_On_Show));
    Populate_Live_Data_SQL(ovcLastX->text().toInt());
    Apply_Column_Switches();
}

void TfrmView_LiveRecords::btnOKClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    const int count = ovcLastX->text().toInt(&ok);
    // An empty entry or one beyond the integer range changes nothing.
    if (ok) Populate_Live_Data_SQL(count);
    QApplication::restoreOverrideCursor();
}

void TfrmView_LiveRecords::cmdCloseClick() {
    close();
}

void TfrmView_LiveRecords::FormClose() {
    model_.clear();
}

void TfrmView_LiveRecords::Populate_Live_Data_SQL(int count) {
    try {
        const db::Result rows = context_.session().exec(
            Live_Data_Statement(QStringLiteral("CallData")), {qMax(count, 0)});
        model_.Replace_Rows(rows);
        Select_Newest_Row(cxGrid_LiveRecords);
    } catch (const db::Error& e) {
        model_.clear();
        context_.logbook().Log_Exception(
            QStringLiteral("frmLiveDisplay"), e.message(),
            QStringLiteral("Populate_Live_Data_SQL() Failed to generate sql query"));
    }
}

void TfrmView_LiveRecords::Apply_Column_Switches() {
    QList<bool> visible = Live_Grid_Visibility(cxGrid_LiveRecords);
    Apply_Live_Column_Switches(model_.columns(), context_.LiveDisplay_Settings,
                               context_.values.Password_Level, visible);
    Set_Live_Grid_Visibility(cxGrid_LiveRecords, visible);
    Fit_Live_Columns(cxGrid_LiveRecords);
}
