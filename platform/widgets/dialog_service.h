#pragma once

#include <QString>

class QWidget;

// Message boxes go through this interface so that tests can answer them.
// Texts use "\r\r" (two carriage returns) as a paragraph break; the
// implementation turns that into what the platform's box shows.
class DialogService {
public:
    enum class Kind { Error, Warning, Information, Confirmation };

    virtual ~DialogService() = default;

    // A box with the single button OK.
    virtual void message(Kind kind, const QString& text, const QString& title = {},
                         QWidget* parent = nullptr) = 0;

    // A box with Yes and No; true for Yes.
    virtual bool confirm(Kind kind, const QString& text, const QString& title = {},
                         QWidget* parent = nullptr) = 0;

    void error(const QString& text, QWidget* parent = nullptr) {
        message(Kind::Error, text, {}, parent);
    }
    void warning(const QString& text, QWidget* parent = nullptr) {
        message(Kind::Warning, text, {}, parent);
    }
    void information(const QString& text, QWidget* parent = nullptr) {
        message(Kind::Information, text, {}, parent);
    }
    bool askYesNo(const QString& text, QWidget* parent = nullptr) {
        return confirm(Kind::Confirmation, text, {}, parent);
    }
};
