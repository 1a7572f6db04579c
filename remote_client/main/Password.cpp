#include "remote_client/main/Password.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "remote_client/main/MainServices.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Settings_Files.h"

TfrmPassword::TfrmPassword(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("frmPassword"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Please enter the password..."), this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    layout->addWidget(prompt);

    auto* group = new QGroupBox(QStringLiteral(" Logon "), this);
    group->setObjectName(QStringLiteral("grpLogon"));
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Password:"), group));
    OvcPassword = new QLineEdit(group);
    OvcPassword->setObjectName(QStringLiteral("OvcPassword"));
    OvcPassword->setEchoMode(QLineEdit::Password);
    // The limit counts characters as typed, before cmdOKClick trims them, so outer blanks use up
    // part of it.
    OvcPassword->setMaxLength(Max_Length);
    row->addWidget(OvcPassword, 1);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmPassword::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmPassword::cmdCancelClick);
    // With auto-default off, a focused button leaves Enter to the dialog, so keyPressEvent alone
    // decides what Enter does.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    resize(340, 150);
}

void TfrmPassword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmPassword::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  Enter Password"));
    OvcPassword->setFocus();
}

void TfrmPassword::keyPressEvent(QKeyEvent* event) {
    // Enter is OK and Escape is Cancel; Enter on a focused button presses
    // that button, so Enter on Cancel cancels.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The password box is not a button, so Enter typed there goes straight to cmdOKClick.
            if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
                button->click();
            else
                cmdOKClick();
            return;
        case Qt::Key_Escape:
            // Escape needs its own case: QDialog's handling would reject without setting the level
            // to 0.
            cmdCancelClick();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// crypt() hashes the text again with the salt held inside the stored hash, so equal output means
// the same password. A db::Error from the query is left to the catch in cmdOKClick.
bool TfrmPassword::Is_Master_Password(const QString& text) {
    const QString hash = settings_files::Read_Workstation_Settings(context_).Master_Password_Hash;
    // Without a stored hash there is no master password to match, and a blank entry is turned down
    // without asking the server.
    if (hash.isEmpty() || text.isEmpty()) return false;
    // The setting keeps a salted bcrypt hash only; the server's crypt() checks it.
    const db::Result r =
        context_.session().exec(QStringLiteral("SELECT crypt($1, $2) = $2"), {text, hash});
    return r.toBool(0, 0);
}

void TfrmPassword::cmdOKClick() {
    Session_Values& v = context_.values;
    v.Password_Level = 0;
    try {
        const QString text = OvcPassword->text().trimmed();
        // Only salted hashes are stored, and the login may not read them: the
        // server's check answers with the level the text grants, or no row,
        // and holds that level (the master password's too) for this session.
        db::Session& session = context_.session();
        session.setReconnectStatement({});
        const db::Result role = session.exec(
            QStringLiteral("SELECT Level FROM SecurityRole_Level($1) AS Level"), {text});
        if (!role.empty()) {
            v.Password_Level = role.toInt(0, 0);
            if (context_.services)
                context_.services->Set_StatusBar_Panel(1, QString::number(v.Password_Level));
            context_.logbook().Parse_AuditTrail_Table(
                0, 5,
                QStringLiteral("ENTERED PASSWORD - Verified Level: ") +
                    QString::number(v.Password_Level),
                QStringLiteral("TfrmPassword.cmdOKClick"));
            if (context_.services) context_.services->Set_Lock_Indicator(0);
        } else {
            if (context_.services) {
                context_.services->Set_Lock_Indicator(1);
                context_.services->Set_StatusBar_Panel(1, QStringLiteral("0"));
            }
            context_.logbook().Parse_AuditTrail_Table(
                0, 6, QStringLiteral("ENTERED PASSWORD - Failed/Missing: ") + QStringLiteral("0"),
                QStringLiteral("TfrmPassword.cmdOKClick"));
            if (Is_Master_Password(text)) v.Password_Level = 99;
        }
        // A new connection after a loss logs in again with the same text, so
        // the server goes on holding the level without asking the user.
        if (v.Password_Level != 0)
            session.setReconnectStatement(QStringLiteral("SELECT FROM SecurityRole_Level($1)"),
                                          {text});
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(QStringLiteral("frmPassword"), e.message(),
                                         QStringLiteral("Password verification Failed"));
    }
    accept();
}

void TfrmPassword::cmdCancelClick() {
    context_.values.Password_Level = 0;
    // The server drops this session's level as well. Should that fail, the
    // connection is gone (the next one holds level 0) or the server keeps a
    // level the program no longer uses; neither is the user's to hear of.
    db::Session& session = context_.session();
    session.setReconnectStatement({});
    if (session.isOpen()) {
        try {
            session.exec(QStringLiteral("SELECT Session_Logout()"));
        } catch (const db::Error&) {
        }
    }
    reject();
}
