#pragma once
// AboutBox: the small frameless box with the product logo, the product and
// Qt versions, the credits and the company logo with the legal notice. It
// has no buttons: a left click anywhere on it (a label or the free area)
// accepts it; other buttons do nothing. Its size is fixed by its layout.
//
// The credits come from "AppData:AboutBox/Credits.txt" when the installation
// has one, else from the built-in ":/credits.txt" (Latin-1). Missing
// pictures or credits leave their labels empty; nothing is shown as an error.
// GUI thread only.

#include <QDialog>
#include <QLabel>
#include <QString>

class QMouseEvent;

// A label that reports a completed left click.
class AboutBoxLabel : public QLabel {
    Q_OBJECT

public:
    AboutBoxLabel();
    explicit AboutBoxLabel(const QString& text);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool leftButtonPressed = false;
};

class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent);

    // The program's version text with build and revision, compiled in from
    // the build; "?.?.?" when the build gave none.
    static QString ProductVersionString();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AboutBoxLabel* AddLabel(AboutBoxLabel* label);

    AboutBoxLabel* productLogo = nullptr;
    AboutBoxLabel* companyLogo = nullptr;
    bool leftButtonPressed = false;
};
