#pragma once
// Small buttons of the editor window: the zoom tool button that reports a double-click (the
// window shows the image at 1:1 then), and the news button that paints its count as a badge.
// GUI thread only.

#include <QString>
#include <QToolButton>

class CustomButton : public QToolButton {
    Q_OBJECT

public:
    explicit CustomButton(QWidget* parent = nullptr) : QToolButton(parent) {}

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class NotifierButton : public QToolButton {
    Q_OBJECT

public:
    explicit NotifierButton(QWidget* parent = nullptr) : QToolButton(parent) {}

    // Counts above this show as "99+".
    static constexpr int kBadgeCountCap = 99;
    // The badge text of a count: empty below 1, the count up to the cap, else "99+".
    static QString BadgeTextFor(int count);

    // The badge; nothing is painted while it is empty. It never reaches past the button's left
    // edge: a text too wide for it is clipped to the badge.
    QString badgeText;

protected:
    void paintEvent(QPaintEvent* event) override;
};
