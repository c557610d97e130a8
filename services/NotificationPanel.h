#pragma once
// NotificationPanel: the editor window's banner for one message at a time, with an icon for its
// kind (0 tip, 1 warning, 2 critical; any other value is a tip), an optional "Learn More" button,
// "Dismiss" and "Don't show again". A dismissal with the box ticked silences that kind for good
// ("NotificationDismiss" in the preferences). A critical message offers neither Dismiss nor the
// box: only the window takes it away.
//
// The companion is the window's container of the banner; it is shown and hidden with the panel.
// GUI thread only.

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

class NotificationPanel : public QWidget {
    Q_OBJECT

public:
    // Builds the banner hidden and hides the companion (not owned; may be null).
    explicit NotificationPanel(QWidget* companion);

    // Fills the banner without showing it; infoType 0 hides "Learn More".
    void SetNotification(int type, const QString& message, int infoType, const QString& url);

    int Type() const { return type; }
    QString Url() const { return url; }

public slots:
    // Shows the banner and the companion unless the current kind was silenced.
    void ShowNotification();
    void HideNotification();
    // Opens the address in the browser when there is one.
    void LoadNotificationInfo();
    // Stores the box's state for the current kind, then hides.
    void OnDismissClicked();

private:
    QWidget* companion;
    int type = 0;
    QString url;
    QImage criticalIcon;
    QImage warningIcon;
    QImage tipIcon;
    QFont font;
    QLabel* iconLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QPushButton* learnMoreButton = nullptr;
    QPushButton* dismissButton = nullptr;
    QCheckBox* dismissCheck = nullptr;
};
