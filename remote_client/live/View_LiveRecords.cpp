#include "remote_client/live/View_LiveRecords.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/placement_store.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/live_grid/Setup_Live_Grid.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

const char* const Placement_File = "Screen_LRSP.ini";
constexpr int Placement =
    PlacementStore::Height | PlacementStore::Left | PlacementStore::Top | PlacementStore::Width;
constexpr int Count_On_Show = 1000;
// A column fitted to its contents is never made wider than this; longer
// texts are cut with an ellipsis and the column can be widened by hand.
constexpr int Widest_Column = 360;

}  // namespace

TfrmView_LiveRecords::TfrmView_LiveRecords(AppContext& context, QWidget* parent,
                                           Live_Records_Paging paging)
    : QDialog(parent),
      context_(context),
      model_(context.session(), Live_Records_Columns(), nullptr, paging) {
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
    Setup_Live_Grid(cxGrid_LiveRecords, &model_, model_.columns());
    // Columns keep the width their contents need and the grid scrolls
    // sideways, so no text (the time of a date, a name) is squeezed away.
    cxGrid_LiveRecords->horizontalHeader()->setStretchLastSection(true);
    cxGrid_LiveRecords->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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

    connect(&model_, &Live_Records_Model::Newest_Ready, this, [this] {
        Fit_Columns_To_Contents();
        Select_Newest_Row(cxGrid_LiveRecords);
    });
    // The rows above the newest page arrive as one insert at the top; the
    // view keeps showing the rows it showed.
    connect(&model_, &Live_Records_Model::rowsAboutToBeInserted, this,
            [this] { scrollBefore_ = cxGrid_LiveRecords->verticalScrollBar()->value(); });
    connect(&model_, &Live_Records_Model::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                if (first != 0 || model_.rowCount() <= last + 1) return;
                // The scroll range follows the new rows only at the view's
                // next layout, so it is laid out now.
                cxGrid_LiveRecords->doItemsLayout();
                cxGrid_LiveRecords->verticalScrollBar()->setValue(scrollBefore_ + last + 1);
            });
    connect(&model_, &Live_Records_Model::Read_Failed, this,
            [this](const QString& message, bool connectionLost) {
                context_.logbook().Log_Exception(
                    QStringLiteral("frmLiveDisplay"), message,
                    QStringLiteral("Populate_Live_Data_SQL() Failed to generate sql query"));
                // Every read is the user's (opening, Go, scrolling): a server
                // that cannot be reached, and so an exception log that
                // cannot be written, is said on screen.
                if (connectionLost && context_.dialogs)
                    context_.dialogs->error(
                        Server_Gone_Text(QStringLiteral("The calls could not be read"), message),
                        this);
            });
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
    BusyCursor wait;
    bool ok = false;
    const int count = ovcLastX->text().toInt(&ok);
    // An empty entry or one beyond the integer range changes nothing.
    if (ok) Populate_Live_Data_SQL(count);
}

void TfrmView_LiveRecords::cmdCloseClick() {
    close();
}

void TfrmView_LiveRecords::FormClose() {
    model_.clear();
}

void TfrmView_LiveRecords::Populate_Live_Data_SQL(int count) {
    // The rows come in the background, page by page (failures reach the
    // exception log through Read_Failed).
    model_.Read(count);
}

void TfrmView_LiveRecords::Apply_Column_Switches() {
    QList<bool> visible = Live_Grid_Visibility(cxGrid_LiveRecords);
    Apply_Live_Column_Switches(model_.columns(), context_.LiveDisplay_Settings,
                               context_.values.Password_Level, visible);
    Set_Live_Grid_Visibility(cxGrid_LiveRecords, visible);
}

void TfrmView_LiveRecords::Fit_Columns_To_Contents() {
    // Once per window, from the newest page (the rows in memory): later
    // reads keep the widths the user may have changed.
    if (fitted_ || model_.rowCount() == 0) return;
    fitted_ = true;
    QHeaderView* header = cxGrid_LiveRecords->horizontalHeader();
    const QFontMetrics metrics(cxGrid_LiveRecords->font());
    // The delegate's margins on both sides, and a little air.
    const int margin =
        2 * (cxGrid_LiveRecords->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 6;
    for (int c = 0; c < model_.columnCount(); ++c) {
        int width = header->sectionSizeHint(c);
        for (int r = 0; r < model_.rowCount(); ++r)
            if (model_.held(r))
                width = qMax(width, metrics.horizontalAdvance(model_.text(r, c)) + margin);
        cxGrid_LiveRecords->setColumnWidth(c, qMin(width, Widest_Column));
    }
}
