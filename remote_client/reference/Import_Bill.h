#pragma once

#include <QDialog>
#include <functional>

#include "remote_client/bills/Bill_Import.h"

class AppContext;
class QComboBox;
class QLineEdit;
class QPushButton;

// Imports one carrier's bill (frmImport_Bill, opened from the bills list):
// the file, the trunk it bills and the carrier's format. Malformed lines
// are shown with their numbers and the user chooses: import the other
// lines, or refuse the file. The import needs password level 9; below it
// Import stays disabled (and the server refuses anyway). Accepted once the
// bill is stored; every failure is shown and leaves the dialog open.
class TfrmImport_Bill : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImport_Bill(AppContext& context, QWidget* parent = nullptr);

    // Asks for the file; the open-file dialog unless a test answers.
    std::function<QString(QWidget*)> chooseFile;
    // The bill stored by the last Import (its ID 0 until then).
    const Bill_Stored& stored() const { return stored_; }

    // How many malformed lines the question shows.
    static constexpr int Shown_Bad_Lines = 5;

public slots:
    void FormShow();
    void btnBrowseClick();
    void btnImportClick();
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& context_;
    QLineEdit* edtFileName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QComboBox* cmbTrunk = nullptr;
    QComboBox* cmbFormat = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* cmdClose = nullptr;
    Bill_Stored stored_;
    bool shown_ = false;
};
