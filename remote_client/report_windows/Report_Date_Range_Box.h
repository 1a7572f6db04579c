#pragma once

#include <QGroupBox>
#include <QString>
#include <optional>

#include "remote_client/report_definitions/Report_Date_Range.h"

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The "Report Date Range" box every report window carries.
class Report_Date_Range_Box : public QGroupBox {
    Q_OBJECT
public:
    explicit Report_Date_Range_Box(AppContext& context, QWidget* parent = nullptr);

    Report_Date_Range range() const;
    void setRange(const Report_Date_Range& range);
    // The To text := today 23:59 (most report windows do this when shown).
    void Set_To_Today();

public slots:
    void cdRangeSelectionChange();
    void Image_CalFromClick();
    void Image_CalToClick();

private:
    void Open_Calendar(bool from);

    AppContext& context_;
    QComboBox* cdRangeSelection = nullptr;
    QLabel* lblDateLabel = nullptr;
    QLineEdit* edtfromDateTime = nullptr;
    QLineEdit* edtToDateTime = nullptr;
    QToolButton* Image_CalFrom = nullptr;
    QToolButton* Image_CalTo = nullptr;
};
