#pragma once

#include <QDialog>

class AppContext;
class QComboBox;
class QPushButton;
class QStandardItemModel;

// The modal window that adds an extension to a call-centre tab.
class TfrmAddEdit_CCMember : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddEdit_CCMember(AppContext& context, QWidget* parent = nullptr);

    QComboBox* extensionPicker() const { return RxDBLookup_Extension; }
    QComboBox* pageSelector() const { return suiComboBox_Pages; }
    QPushButton* okButton() const { return btnOK; }
    // Picks the extension with the number (false when it is not listed).
    bool pickNumber(const QString& number);

public slots:
    void FormShow();
    void btnOKClick();
    void cmdCloseClick() { reject(); }
    void RxDBLookup_ExtensionPropertiesChange();
    void suiComboBox_PagesChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sizes the extension list to its rows, one line each.
    void Fit_Extension_List();

    AppContext& context_;
    QComboBox* RxDBLookup_Extension = nullptr;
    QStandardItemModel* extensions_ = nullptr;
    QComboBox* suiComboBox_Pages = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* cmdClose = nullptr;
    bool listed_ = false;
};
