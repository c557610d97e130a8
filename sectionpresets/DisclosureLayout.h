#pragma once
// DisclosureLayout: a header row (the preset row and a disclosure button) above the member
// widgets of a section, which it can fold away. Closed, it hides every member not added as
// always visible. The open state is stored per disclosure id ("Preset Groupbox (<id>)" below the
// filter's preferences), so every layout of one id starts as the last one was left.

#include <QHBoxLayout>
#include <QList>
#include <QVBoxLayout>

class QToolButton;

class DisclosureLayout : public QVBoxLayout {
    Q_OBJECT

public:
    explicit DisclosureLayout(int disclosureId);

    void SetOpen(bool open);
    bool IsOpen() const { return open; }
    void AddMember(QWidget* widget, bool alwaysVisible);

    QToolButton* disclosureButton = nullptr;
    QHBoxLayout* headerRow = nullptr;
    QVBoxLayout* memberLayout = nullptr;

signals:
    void disclosureClicked(bool open);

public slots:
    void OpenControlsButtonClicked();

private:
    int disclosureId = 0;
    bool open = false;
    QList<QWidget*> members;
    QList<bool> alwaysVisibleFlags;
};
