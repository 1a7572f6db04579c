#pragma once

#include <QDialog>
#include <QPointer>

#include "platform/db/async_query.h"

#include "remote_client/reference/Reference_Description.h"
#include "remote_client/reference/Reference_Model.h"

class AppContext;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// The list window of every reference table: heading, read-only grid over the
// described columns, Add / Edit / Delete / Close and, where described, a
// search panel. The list loads asynchronously: the window is up at once and
// the rows follow (List_Loaded). Created by its opener, shown modally, freed
// after it closes; the add/edit dialog opens through AppContext::Show_Modal.
class TReference_List : public QDialog {
    Q_OBJECT
public:
    TReference_List(AppContext& context, const Reference_Description& description,
                    QWidget* parent = nullptr);
    ~TReference_List() override;

    const Reference_Description& description() const { return description_; }
    const Reference_Model& model() const { return model_; }
    QTableView* grid() const { return grid_; }
    bool loading() const { return query_ != nullptr; }

    // Starts reading the list; the grid keeps its rows until the new ones come.
    void Populate_List();

signals:
    void List_Loaded();

public slots:
    void FormShow();
    void FormClose();
    void CellClick(const QModelIndex& index);
    void CellDblClick(const QModelIndex& index);
    void mnuAddClick();
    void cmdEditClick();
    void cmdDeleteClick();
    void cmdPrintClick();
    void cmdCloseClick();
    void mnuSearchClick();
    void rdoSearchClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void loaded(const db::Result& result);
    void loadFailed(const db::Error& error);
    void applyLevelAtShow();
    void showRowButtons(int row);
    void runAction(const List_Action& action);
    void runDialog();
    int currentRow() const;
    void closeQuery();

    AppContext& context_;
    const Reference_Description& description_;
    Reference_Model model_;
    QTableView* grid_ = nullptr;
    QPushButton* mnuAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* mnuSearch = nullptr;
    QList<QRadioButton*> searchRadios_;
    QList<QLineEdit*> searchEdits_;
    QPointer<db::AsyncQuery> query_;
    bool shown_ = false;
    bool levelApplied_ = false;
};
