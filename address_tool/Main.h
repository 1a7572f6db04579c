#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class DialogService;
class PlacementStore;
class QLabel;
class QLineEdit;
class QPushButton;

namespace address_tool {

class CEditIPAddr;

// The window of the server address tool: shows the address stored in
// server_info.kvx and writes a changed one after confirmation.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    // folder holds server_info.kvx (the program's folder in real runs).
    TfrmMain(QString folder, DialogService& dialogs, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The address read when the window was shown; No restores it.
    QString Server_IP;
    // The server list read when the window was shown; No restores it too.
    QString Server_List;

public slots:
    void FormShow();
    void edtIPAddressEnter();
    void btnApplyClick();
    void btnExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Puts text into the address control; when it is refused, empties the
    // fields and returns the reason.
    QString showAddress(const QString& text);

    QString folder_;
    DialogService& dialogs_;
    std::unique_ptr<PlacementStore> placement_;
    bool shown_ = false;

    QLabel* imgLogo = nullptr;
    QLabel* lblHeading = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblServerIPAddress = nullptr;
    CEditIPAddr* edtIPAddress = nullptr;
    QLabel* lblServerList = nullptr;
    QLineEdit* edtServerList = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnExit = nullptr;
    QLabel* lblNotice = nullptr;
};

// The product logo at size x size pixels.
QPixmap Draw_Logo(int size);

}  // namespace address_tool
