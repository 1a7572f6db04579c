#pragma once

#include <QFrame>
#include <QString>
#include <array>

class DialogService;
class QLabel;
class QLineEdit;

namespace address_tool {

class TIPAddrField;

// An entry control for a dotted IPv4 address: four three-digit fields with
// "." separators in one frame. The fields only ever hold digits; a value
// above 255 is corrected to 255 with an error box. "." or space moves on to
// the next field, Backspace at a field's start goes back into the previous
// one, and the arrows cross the fields.
class CEditIPAddr : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(bool Octal READ octal WRITE setOctal)

public:
    explicit CEditIPAddr(DialogService& dialogs, QWidget* parent = nullptr);
    ~CEditIPAddr() override;

    // Empty when all four fields are empty. Otherwise empty fields become "0"
    // and, unless the octal flag is set, every field loses its leading zeros;
    // the fields are rewritten to that form, so what is shown is what was
    // read, and returned joined by ".".
    QString text() const;

    // Empty text empties the fields. Any other text must be a dotted quad of
    // 0..255 without leading zeros; otherwise EIPAddrError("Bad IP address
    // string given to component") is thrown and the fields stay as they were.
    // The first field's text is selected (shown once the control has focus).
    void setText(const QString& text);

    // When set, the text read back keeps the fields' leading zeros.
    bool octal() const { return octal_; }
    void setOctal(bool octal) { octal_ = octal; }

    // Field n (1..4), for tests and for callers that style the fields.
    QLineEdit* Field(int n) const;

    // The size the control asks of layouts: 100 x 21 unless set.
    void setPreferredSize(const QSize& size);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The focus came into the control from outside it.
    void entered();
    // The focus went from the control to somewhere else.
    void exited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TIPAddrField;

    // The key rules of a field: true when the key was dealt with here; false
    // when the field processes it, read-only for this key if *refuse is set.
    bool fieldKeyDown(int index, const QKeyEvent* event, bool* refuse);
    void fieldEdited(int index);
    void focusChanged(QWidget* old, QWidget* now);
    void moveTo(int index, bool atEnd);
    void selectFirstField();
    void layoutParts();

    DialogService& dialogs_;
    std::array<TIPAddrField*, 4> fields_{};
    std::array<QLabel*, 3> dots_{};
    QSize preferredSize_{100, 21};
    bool octal_ = false;
};

}  // namespace address_tool
