#pragma once

#include <QString>

#include "platform/widgets/dialog_service.h"

// The program's message boxes: QMessageBox with the platform's icons.
class MessageDialogs final : public DialogService {
public:
    explicit MessageDialogs(QString defaultTitle) : defaultTitle_(std::move(defaultTitle)) {}

    void message(Kind kind, const QString& text, const QString& title, QWidget* parent) override;
    bool confirm(Kind kind, const QString& text, const QString& title, QWidget* parent) override;

    // "\r\r" paragraph breaks and lone "\r" line breaks as plain newlines.
    static QString displayText(const QString& text);

private:
    QString defaultTitle_;
};
