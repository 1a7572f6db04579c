#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/widgets/dialog_service.h"

namespace testing_support {

// Answers message boxes for tests: records every box shown and gives the
// queued answers to confirmations (No when the queue is empty).
class ScriptedDialogs final : public DialogService {
public:
    struct Shown {
        Kind kind;
        QString text;
        bool yesNo;
    };

    void message(Kind kind, const QString& text, const QString& title, QWidget* parent) override;
    bool confirm(Kind kind, const QString& text, const QString& title, QWidget* parent) override;

    void answer(bool yes) { answers_.append(yes); }
    const QList<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }

private:
    QList<Shown> shown_;
    QList<bool> answers_;
};

}  // namespace testing_support
