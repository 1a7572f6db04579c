#pragma once

#include <QGroupBox>
#include <QString>
#include <optional>

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The two texts that bound a report: "yyyy-MM-dd HH:mm", the first and the
// last minute of the range, both included.
struct Report_Date_Range {
    QString From;
    QString To;

    // The bounds as the report statements take them: From + ":00", To + ":59".
    QString From_Seconds() const { return From + QStringLiteral(":00"); }
    QString To_Seconds() const { return To + QStringLiteral(":59"); }
    // "Date Range Between <From> and <To>", the reports' DateTimeRange variable.
    QString Heading() const;
};

// What choosing line `index` of the range list gives on `today`.
struct Range_Choice {
    QString Label;
    std::optional<Report_Date_Range> Range;  // none for "Custom"
    bool Calendars_Enabled = false;
};
Range_Choice Range_For_Choice(int index, const QDate& today);

// The lines of the range list.
const QStringList& Range_Names();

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
