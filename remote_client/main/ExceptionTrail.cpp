/*
 * Lists the recorded exceptions in a grid, newest first. Each time the program shows the window,
 * showEvent leads through FormShow to a fresh query whose rows go into model_, which the grid
 * displays. Size and position are restored on construction and saved on destruction.
 */
#include "remote_client/main/ExceptionTrail.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/widgets/placement_store.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/main/Trail_Grid.h"
#include "remote_client/startup/AppContext.h"

namespace {
const char* const Placement_File = "Screen_Exception.ini";
// One set of flags for both restore and save, so what is written is also what is read back.
constexpr int Placement =
    PlacementStore::Height | PlacementStore::Left | PlacementStore::Top | PlacementStore::Width;
}  // namespace

TfrmExceptions::TfrmExceptions(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("frmExceptions"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(QStringLiteral("Exception Trail"), this));
    cxGrid_Exceptions = Trail_Grid(QStringLiteral("cxGrid_Exceptions"), &model_, this);
    layout->addWidget(cxGrid_Exceptions, 1);
    cmdClose = Trail_Close_Button(this, layout);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmExceptions::cmdCloseClick);
    // Must precede the restore, which may replace this default size and position.
    resize(sizeWithinScreen(this, QSize(980, 560)));
    PlacementStore(QString::fromLatin1(Placement_File)).restore(this, Placement);
}

TfrmExceptions::~TfrmExceptions() {
    PlacementStore(QString::fromLatin1(Placement_File)).save(this, context_.dialogs, Placement);
}

// A show event sent by the window system, such as un-minimising, does not query again.
void TfrmExceptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfrmExceptions::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  Exception Trail"));
    Populate_Excpetion_List_SQL();
}

void TfrmExceptions::cmdCloseClick() {
    close();
}

// Reads the whole table without a date filter or row limit, so the cost grows with the number of
// exceptions.
void TfrmExceptions::Populate_Excpetion_List_SQL() {
    try {
        model_.setResult(context_.session().exec(
            QStringLiteral("SELECT ExceptionID, to_char(CreatedDateTime, 'DD/MM/YYYY HH24:MI:SS') "
                           "AS CreatedDateTime, Source, "
                           "Message, ExceptionType FROM Exceptions ORDER BY ExceptionID DESC")));
    } catch (const db::Error& e) {
        // A failed read leaves an empty grid in place of stale rows.
        model_.setResult({});
        context_.logbook().Log_Exception(
            QStringLiteral("frmExceptions"), e.message(),
            QStringLiteral("SQL Query Failed: Populate_Excpetion_List_SQL"));
    }
    // Captions match the SELECT's five columns by position; change both together.
    model_.setCaptions({QStringLiteral("#"), QStringLiteral("Date Time"), QStringLiteral("Source"),
                        QStringLiteral("Exception Message"), QStringLiteral("Exception Type")});
    Trail_Fit_Columns(cxGrid_Exceptions);
}
