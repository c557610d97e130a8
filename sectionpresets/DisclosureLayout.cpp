/*
 * Folds a section's member widgets away below its header. The constructor restores the stored
 * state through SetOpen, and a click on the button toggles it through the same method, so icon,
 * visibility and stored preference change together.
 */
#include "sectionpresets/DisclosureLayout.h"

#include <QIcon>
#include <QToolButton>

#include "presets/PresetPrompts.h"
#include "system/Preferences.h"

DisclosureLayout::DisclosureLayout(int id) : disclosureId(id) {
    headerRow = new QHBoxLayout;
    memberLayout = new QVBoxLayout;
    memberLayout->setContentsMargins(5, 5, 5, 0);
    disclosureButton = new QToolButton;
    disclosureButton->setObjectName(QStringLiteral("DisclosureButton"));
    disclosureButton->setContentsMargins(0, 0, 0, 0);
    disclosureButton->setIconSize(QSize(12, 12));
    disclosureButton->setAutoRaise(true);
    disclosureButton->setIcon(QIcon(QStringLiteral(":/icons/disclosure_closed.png")));
    connect(disclosureButton, &QToolButton::clicked, this,
            &DisclosureLayout::OpenControlsButtonClicked);
    SetOpen(Preferences().PresetGroupboxOpen(FilterShortName(), disclosureId));
}

void DisclosureLayout::SetOpen(bool isOpen) {
    open = isOpen;
    disclosureButton->setIcon(QIcon(open ? QStringLiteral(":/icons/disclosure_opened.png")
                                         : QStringLiteral(":/icons/disclosure_closed.png")));
    // members and alwaysVisibleFlags run in parallel: index i in both means the same widget, so
    // AddMember must append to both.
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (open) {
            members.at(i)->show();
        } else if (!alwaysVisibleFlags.at(i)) {
            members.at(i)->hide();
        }
    }
    Preferences().SetPresetGroupboxOpen(FilterShortName(), disclosureId, open);
}

void DisclosureLayout::AddMember(QWidget* widget, bool alwaysVisible) {
    memberLayout->addWidget(widget);
    members.append(widget);
    alwaysVisibleFlags.append(alwaysVisible);
    // SetOpen reaches only widgets already in the list, so one added while the layout is closed
    // has to be hidden here.
    if (!open && !alwaysVisible) {
        widget->hide();
    }
}

void DisclosureLayout::OpenControlsButtonClicked() {
    SetOpen(!open);
    // SetOpen has already flipped the member, so the signal carries the new state.
    emit disclosureClicked(open);
}
