#pragma once

#include "remote_client/report_windows/Report_Window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// Every call to the ticked entries of the call directory.
class TfrmReport_CallDirectory : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_CallDirectory(AppContext& context, QWidget* parent = nullptr);

    QCheckBox* categoryFilter() const { return chkBoxFilter; }
    QComboBox* categories() const { return RxDBLookup_CatList; }
    QListWidget* destinations() const { return cxListBox_Destinations; }
    QLineEdit* numberSearch() const { return edtNumber; }
    // The kept, trimmed phone numbers of the ticked lines.
    QStringList Checked_Numbers() const;

public slots:
    void chkBoxFilterClick();
    void Category_Chosen(int index);

protected:
    void Read_Choices(Report_Choices& choices) const override;
    void showEvent(QShowEvent* event) override;

private:
    // Empties the list and fills it with the entries of `category` (all
    // entries when null).
    void Fill_Destinations(const QString* category);

    QCheckBox* chkBoxFilter = nullptr;
    QComboBox* RxDBLookup_CatList = nullptr;
    QLabel* cxDBLabel_CatBcc = nullptr;
    QListWidget* cxListBox_Destinations = nullptr;
    QLineEdit* edtNumber = nullptr;
    bool filled_ = false;
};
