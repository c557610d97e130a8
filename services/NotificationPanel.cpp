/*
 * Shows one message at a time in a banner and remembers which kinds of message the user has
 * silenced. The constructor builds the widgets hidden, SetNotification fills them, and
 * ShowNotification makes them visible after checking the preference of the current kind. The
 * stored type ties these steps together: it selects the icon, the buttons and the preference key,
 * so SetNotification has to come before ShowNotification. Panel and companion change visibility
 * together.
 */
#include "services/NotificationPanel.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/ControlText.h"
#include "resources/EmulsorResources.h"
#include "system/PreferenceKeys.h"
#include "system/Preferences.h"

namespace {

// Values other than 1 and 2 share the tip's key, matching the icon choice in SetNotification, so
// silencing one of them silences them all.
const char* DismissKey(int type) {
    switch (type) {
        case 2:
            return Pref::kNotificationCritical;
        case 1:
            return Pref::kNotificationWarning;
        default:
            return Pref::kNotificationTip;
    }
}

}  // namespace

NotificationPanel::NotificationPanel(QWidget* companion)
    : QWidget(nullptr),
      companion(companion),
      criticalIcon(ResourcePixmap(QStringLiteral(":/icons/errorIcon")).toImage()),
      warningIcon(ResourcePixmap(QStringLiteral(":/icons/warningIcon")).toImage()),
      tipIcon(ResourcePixmap(QStringLiteral(":/icons/tipIcon")).toImage()) {
    hide();
    if (companion != nullptr) {
        companion->hide();
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    iconLabel = new QLabel;
    iconLabel->setPixmap(QPixmap::fromImage(tipIcon));
    messageLabel = new QLabel;
    messageLabel->setStyleSheet(
        MakeFontSizeStyleSheet(QStringLiteral("QLabel"), 12, QStringLiteral("font-weight:bold;")));
    messageLabel->setOpenExternalLinks(true);
    messageLabel->setWordWrap(true);
    messageLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    // Keeps room for four lines of the default font, so a short message does not shrink the banner
    // below that height.
    messageLabel->setMinimumHeight(4 * QFontMetrics(font).lineSpacing());
    // Stands until the first SetNotification call replaces it.
    messageLabel->setText(tr("Unknown Filter Error."));

    learnMoreButton = new QPushButton(tr("Learn More"));
    learnMoreButton->setToolTip(tr("View more information"));
    learnMoreButton->setObjectName(QStringLiteral("notifyButton"));
    connect(learnMoreButton, &QPushButton::clicked, this, &NotificationPanel::LoadNotificationInfo);
    dismissButton = new QPushButton(tr("Dismiss"));
    dismissButton->setToolTip(tr("Dismiss this message"));
    dismissButton->setObjectName(QStringLiteral("notifyButton"));
    connect(dismissButton, &QPushButton::clicked, this, &NotificationPanel::OnDismissClicked);
    dismissCheck = new QCheckBox(tr("Don't show again"));
    dismissCheck->setObjectName(QStringLiteral("notifyDismissCheck"));
    dismissCheck->setStyleSheet(MakeFontSizeStyleSheet(QStringLiteral("*"), 10, QString()));

    // The widgets above were made without a parent; adding them to this layout makes the panel
    // their owner.
    auto* row = new QHBoxLayout(this);
    row->addWidget(iconLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(messageLabel, 1, Qt::AlignVCenter);
    // A message narrower than the banner stays beside the icon: the room its one line leaves
    // goes between the text and the buttons.
    row->addStretch(0);
    row->addSpacing(10);
    auto* column = new QVBoxLayout;
    column->addWidget(learnMoreButton, 0, Qt::AlignCenter);
    column->addWidget(dismissButton, 0, Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(dismissCheck, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addLayout(column);
}

void NotificationPanel::SetNotification(int newType, const QString& message, int infoType,
                                        const QString& newUrl) {
    type = newType;
    url = newUrl;
    iconLabel->setPixmap(QPixmap::fromImage(type == 2   ? criticalIcon
                                            : type == 1 ? warningIcon
                                                        : tipIcon));
    messageLabel->setText(message);
    // Measured in the face the label draws with (its style sheet's bold 9 points): measured in
    // the plain font, the last words of a message that fits would wrap onto a second line.
    messageLabel->ensurePolished();
    // An upper limit only: a message of 240 pixels may take 241, while one wider than the banner
    // still wraps.
    messageLabel->setMaximumWidth(messageLabel->fontMetrics().horizontalAdvance(message) + 1);
    // Cleared for each message, so that a tick left from an earlier one cannot silence a different
    // kind.
    dismissCheck->setChecked(false);
    dismissCheck->setVisible(type != 2);
    dismissButton->setVisible(type != 2);
    learnMoreButton->setVisible(infoType != 0);
}

void NotificationPanel::ShowNotification() {
    // The preference is read again at each call. For a silenced kind the banner is hidden rather
    // than left alone, because it may still be on screen from the message before.
    if (Preferences().NotificationDismissed(DismissKey(type))) {
        HideNotification();
        return;
    }
    // If the banner sits inside the companion, showing the panel alone would leave it invisible.
    if (companion != nullptr) {
        companion->show();
    }
    show();
}

void NotificationPanel::HideNotification() {
    hide();
    if (companion != nullptr) {
        companion->hide();
    }
}

void NotificationPanel::LoadNotificationInfo() {
    // A failure is not reported: the banner stays as it is.
    if (!url.isEmpty()) {
        QDesktopServices::openUrl(QUrl(url));
    }
}

void NotificationPanel::OnDismissClicked() {
    {
        Preferences preferences;
        // An unticked box is stored too, as false, and that kind can appear again. With type 1 and
        // the box ticked, the next ShowNotification for a warning finds the flag and hides the
        // banner instead.
        preferences.SetNotificationDismissed(DismissKey(type), dismissCheck->isChecked());
    }
    HideNotification();
}
