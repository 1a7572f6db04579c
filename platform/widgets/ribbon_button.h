#pragma once

#include <QStringList>
#include <QToolButton>

// The three kinds of button a ribbon holds. Each keeps its text exactly as
// given (accelerator "&" and blanks included) and paints itself, so hover,
// pressed and disabled states look alike whatever the widget style is.

// Large icon over a caption of at most two lines, as in a ribbon group.
class RibbonButton : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The caption as shown: trimmed and, when long, broken at the blank
    // that gives the narrowest button.
    QStringList captionLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Small icon beside its caption, as in the quick-access tool bar.
class RibbonSmallButton : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonSmallButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The round application-menu button at the ribbon's top left. Only the disc
// reacts to the mouse, so a click in its corners falls through to nothing.
class RibbonApplicationButton : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonApplicationButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
