/*
 * Declares the exception trail window, which owns the result model its grid displays.
 */
#pragma once

#include <QDialog>

#include "platform/db/result_model.h"

class AppContext;
class QTableView;
class QPushButton;

// Every caught failure, newest first.
class TfrmExceptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExceptions(AppContext& context, QWidget* parent = nullptr);
    ~TfrmExceptions() override;

    const db::ResultModel& model() const { return model_; }

public slots:
    // Also called by showEvent; a direct call sets the caption and reads the table again.
    void FormShow();
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Populate_Excpetion_List_SQL();

    AppContext& context_;
    db::ResultModel model_;
    QTableView* cxGrid_Exceptions = nullptr;
    QPushButton* cmdClose = nullptr;
};
