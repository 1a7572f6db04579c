/*
 * Builds a QMessageBox per call, runs it modally and returns once the user has answered. Both
 * calls share the icon mapping, the title fallback and displayText, and use the active window as
 * parent when none is given.
 */
#include "platform/widgets/message_dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon iconFor(DialogService::Kind kind) {
    switch (kind) {
        case DialogService::Kind::Error:
            return QMessageBox::Critical;
        case DialogService::Kind::Warning:
            return QMessageBox::Warning;
        case DialogService::Kind::Information:
            return QMessageBox::Information;
        case DialogService::Kind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString MessageDialogs::displayText(const QString& text) {
    QString shown = text;
    // The pairs go first: otherwise "\r\n" would become two newlines instead of one.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void MessageDialogs::message(Kind kind, const QString& text, const QString& title,
                             QWidget* parent) {
    QMessageBox box(iconFor(kind), title.isEmpty() ? defaultTitle_ : title, displayText(text),
                    QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    box.exec();
}

bool MessageDialogs::confirm(Kind kind, const QString& text, const QString& title,
                             QWidget* parent) {
    QMessageBox box(iconFor(kind), title.isEmpty() ? defaultTitle_ : title, displayText(text),
                    QMessageBox::Yes | QMessageBox::No,
                    parent ? parent : QApplication::activeWindow());
    // Enter pressed without thought answers No, and closing the box with Escape gives No as well,
    // so true needs a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
