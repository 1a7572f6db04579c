/*
 * Keeps a list of the boxes shown and a first-in, first-out queue of answers.
 */
#include "tests/support/scripted_dialogs.h"

namespace testing_support {

void ScriptedDialogs::message(Kind kind, const QString& text, const QString&, QWidget*) {
    shown_.append({kind, text, false});
}

bool ScriptedDialogs::confirm(Kind kind, const QString& text, const QString&, QWidget*) {
    shown_.append({kind, text, true});
    // takeFirst() must not be called on an empty list, hence the check before it.
    return answers_.isEmpty() ? false : answers_.takeFirst();
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const Shown& s : shown_) out << s.text;
    return out;
}

}  // namespace testing_support
