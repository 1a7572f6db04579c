/*
 * Takes over the modal hook of the fixture's context, so that a dialog opened by a button click is
 * shown, handed to a test's script and left without a nested event loop. The hook returns the
 * dialog's result to the window code that opened it. Free helpers find widgets by object name and
 * act on them from inside the script. Set script before the click and read opened and stillOpen
 * after it.
 */
#pragma once

// Drives the reference windows in tests: opens a list at a level, waits for
// its rows, runs a script inside each add/edit dialog it opens.

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

#include "remote_client/reference/Reference_AddEdit.h"
#include "remote_client/reference/Reference_List.h"
#include "tests/support/client_fixture.h"

namespace reference_testing {

// Pumps events so the load can finish on this thread. After 60 seconds it returns with the list
// still loading, so a stuck load shows in the caller's next expectation.
inline void waitLoaded(TReference_List& list) {
    QElapsedTimer t;
    t.start();
    while (list.loading() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class Harness {
public:
    explicit Harness(testing_support::ClientFixture& f) : f_(f) {
        // The lambda keeps this, so the harness must stay at its address while the context can
        // open dialogs.
        f_.context.Show_Modal = [this](QDialog& d) {
            ++opened;
            d.show();
            if (auto* dialog = dynamic_cast<TReference_AddEdit*>(&d); dialog && script)
                script(*dialog);
            // Read after the script: a dialog that closed is hidden by now, one that refused its
            // input is still visible.
            stillOpen = d.isVisible();
            return d.result();
        };
    }

    std::unique_ptr<TReference_List> open(const Reference_Description& description, int level) {
        f_.holdLevel(level);
        auto list = std::make_unique<TReference_List>(f_.context, description);
        list->show();
        waitLoaded(*list);
        return list;
    }

    // The list's button, clicked, and the list's reload waited for.
    void click(TReference_List& list, const char* button) {
        QTest::mouseClick(list.findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
        waitLoaded(list);
    }
    void selectRow(TReference_List& list, int row) {
        list.grid()->setCurrentIndex(list.model().index(row, 0));
        list.CellClick(list.model().index(row, 0));
    }
    // Gives the first match; -1 makes an invalid index if passed on to selectRow.
    int rowOf(const TReference_List& list, const QString& field, const QString& value) const {
        for (int r = 0; r < list.model().rowCount(); ++r)
            if (list.model().text(r, field) == value) return r;
        return -1;
    }

    int opened = 0;
    bool stillOpen = false;
    std::function<void(TReference_AddEdit&)> script;

private:
    testing_support::ClientFixture& f_;
};

template <class W>
W* child(QWidget& parent, const QString& name) {
    return parent.findChild<W*>(name);
}

// Short ASCII text goes in key by key. From 200 characters on, or with one non-ASCII character, it
// is inserted whole. Empty text just clears the box.
inline void type(QWidget& dialog, const QString& name, const QString& text) {
    auto* edit = child<QLineEdit>(dialog, name);
    edit->clear();
    bool keys = text.size() < 200;
    for (QChar c : text) keys = keys && c.unicode() < 128;
    if (keys)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);  // as pasted
}

inline bool okVisible(QWidget& dialog, const char* ok = "btnOK") {
    return !child<QPushButton>(dialog, QString::fromLatin1(ok))->isHidden();
}

inline void pressOk(QWidget& dialog, const char* ok = "btnOK") {
    child<QPushButton>(dialog, QString::fromLatin1(ok))->click();
}

}  // namespace reference_testing
