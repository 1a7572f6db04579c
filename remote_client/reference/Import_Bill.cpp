/*
 * Takes a carrier's bill from a file into the database under the user's eye. The constructor
 * builds the boxes, the first show fills the trunk and format lists from the server, and Import
 * checks the three inputs, reads the file with Read_Bill_File and hands the result to Store_Bill.
 * Between reading and storing, the user decides about lines that could not be read. Failures
 * arrive as exceptions: Bill_Import_Error carries the text for the user, while db::Error is logged
 * first and then shown. The result of a successful import stays in stored_ for the caller.
 */
#include "remote_client/reference/Import_Bill.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

const QString Window_Name = QStringLiteral("frmImport_Bill");
const QString Source = QStringLiteral("frmImport_Bill: btnImportClick(Sender: TObject)");

// Auto-default is off so that Enter in the file box does not press a button of the dialog.
QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

}  // namespace

TfrmImport_Bill::TfrmImport_Bill(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(Window_Name);
    // An empty path from this function means that the user cancelled.
    chooseFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(
            parent, QStringLiteral("Open a Carrier's Bill"), QString(),
            QStringLiteral("CSV files (*.csv *.txt);;All files (*)"));
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(QStringLiteral("Import a Carrier's Bill"), this));
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setMinimumWidth(320);
    btnBrowse = button(QStringLiteral("btnBrowse"), QStringLiteral("Browse..."), this);
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("File:"), fileRow);
    // The trunks the server knows, or one typed.
    cmbTrunk = new QComboBox(this);
    cmbTrunk->setObjectName(QStringLiteral("cmbTrunk"));
    cmbTrunk->setEditable(true);
    form->addRow(QStringLiteral("Trunk:"), cmbTrunk);
    cmbFormat = new QComboBox(this);
    cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    form->addRow(QStringLiteral("Carrier's format:"), cmbFormat);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnImport = button(QStringLiteral("btnImport"), QStringLiteral("Import"), this);
    cmdClose = button(QStringLiteral("cmdClose"), QStringLiteral("Close"), this);
    buttons->addWidget(btnImport);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    // The level is read once here, for the look of the button; btnImportClick tests it again when
    // it runs.
    btnImport->setEnabled(context_.values.Password_Level == 9);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmImport_Bill::btnBrowseClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmImport_Bill::btnImportClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmImport_Bill::cmdCloseClick);
}

void TfrmImport_Bill::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. FormShow appends to the boxes, so a second run would list the same trunks and
    // formats twice.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmImport_Bill::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  Import a Carrier's Bill"));
    try {
        // Both queries share one try: if the first fails the second is not run, and the boxes keep
        // what was added before the failure. A trunk can still be typed then, while a format has
        // to come from the list.
        const db::Result trunks = context_.session().exec(
            QStringLiteral("SELECT DISTINCT TrunkNumber FROM TrunkLines WHERE TrunkNumber <> '' "
                           "ORDER BY 1"));
        for (int r = 0; r < trunks.rows(); ++r) cmbTrunk->addItem(trunks.text(r, 0));
        const db::Result formats = context_.session().exec(
            QStringLiteral("SELECT Format_Name FROM Bill_Formats ORDER BY Format_Name"));
        for (int r = 0; r < formats.rows(); ++r) cmbFormat->addItem(formats.text(r, 0));
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(Window_Name, e.message(),
                                         QStringLiteral("SQL Query Failed: Populate_Bill_Choices"));
    }
    // The first item added to an empty box becomes the current one. Clearing the text keeps a
    // trunk nobody chose from being billed, as btnImportClick refuses a blank one; the format box
    // keeps its first entry selected.
    cmbTrunk->setCurrentText(QString());
}

void TfrmImport_Bill::btnBrowseClick() {
    const QString path = chooseFile ? chooseFile(this) : QString();
    // A cancelled choice leaves the earlier file name in place.
    if (!path.isEmpty()) edtFileName->setText(path);
}

void TfrmImport_Bill::btnImportClick() {
    // The slot is public and can be called without the button, so the level is tested here too.
    if (context_.values.Password_Level != 9) return;
    const QString path = edtFileName->text().trimmed();
    if (path.isEmpty()) {
        context_.dialogs->warning(QStringLiteral("File cant be blank, Please correct."), this);
        edtFileName->setFocus();
        return;
    }
    if (cmbTrunk->currentText().trimmed().isEmpty()) {
        context_.dialogs->warning(QStringLiteral("Trunk cant be blank, Please correct."), this);
        cmbTrunk->setFocus();
        return;
    }
    // This box cannot be edited and selects its first entry by itself, so its text is blank when
    // the list is empty.
    if (cmbFormat->currentText().isEmpty()) {
        context_.dialogs->warning(
            QStringLiteral("There is no carrier's format yet.\r\rDescribe the carrier first in "
                           "the bill formats."),
            this);
        return;
    }
    // Released before the message boxes below, so that the wait cursor does not stay over a
    // question the user has to answer.
    BusyCursor busy;
    try {
        const Bill_File file =
            Read_Bill_File(context_, path, cmbTrunk->currentText(), cmbFormat->currentText());
        bool skip = false;
        if (!file.parsed.bad.isEmpty()) {
            // With 7 unreadable and 93 good lines the question lists five of the seven and "and 2
            // more", and speaks of 7 of the 100 lines and of the other 93.
            QStringList shown;
            for (qsizetype i = 0; i < file.parsed.bad.size() && i < Shown_Bad_Lines; ++i)
                shown << Bad_Line_Text(file.parsed.bad[i]);
            if (file.parsed.bad.size() > Shown_Bad_Lines)
                shown
                    << QStringLiteral("and %1 more").arg(file.parsed.bad.size() - Shown_Bad_Lines);
            busy.release();
            skip = context_.dialogs->askYesNo(
                QStringLiteral("%1 of the %2 lines of %3 cannot be read:\r\r%4\r\rImport the other "
                               "%5 lines and leave these out?\r\r(No: nothing of the file is "
                               "imported.)")
                    .arg(file.parsed.bad.size())
                    .arg(file.parsed.bad.size() + file.parsed.lines.size())
                    .arg(file.fileName, shown.join(QLatin1Char('\r')))
                    .arg(file.parsed.lines.size()),
                this);
            if (!skip) {
                // Refused by the user: the refusal is audited, nothing stored.
                try {
                    // The Bill_Import_Error is dropped because the user has just chosen this
                    // refusal; a db::Error still reaches the outer handler and is shown.
                    Store_Bill(context_, file, false, Source);
                } catch (const Bill_Import_Error&) {
                }
                return;
            }
        }
        // Here skip is true only if there were bad lines and the user agreed to leave them out. If
        // Store_Bill throws, stored_ keeps its earlier value.
        stored_ = Store_Bill(context_, file, skip, Source);
    } catch (const Bill_Import_Error& e) {
        busy.release();
        context_.dialogs->error(e.text, this);
        return;
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(Window_Name, e.message(),
                                         QStringLiteral("SQL Query Failed: Import_Bill"));
        busy.release();
        context_.dialogs->error(
            Server_Gone_Text(QStringLiteral("The bill could not be imported"), e.message()), this);
        return;
    }
    busy.release();
    QString said = QStringLiteral("Bill %1 is imported: %2 lines stored, %3 left out.")
                       .arg(stored_.billId)
                       .arg(stored_.lines)
                       .arg(stored_.skipped);
    // A failed matching does not undo the import: the bill is stored, so the user gets a warning
    // and the dialog still closes as accepted.
    if (!stored_.matchFailure.isEmpty()) {
        context_.dialogs->warning(said +
                                      QStringLiteral("\r\rIts lines could not be matched to the "
                                                     "calls:\r\r") +
                                      stored_.matchFailure,
                                  this);
    } else {
        context_.dialogs->information(said, this);
    }
    accept();
}

void TfrmImport_Bill::cmdCloseClick() {
    reject();
}
