// FilterWindow: help, about, preferences, news, photo sharing, the first-start import and the
// style sheet.

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

#include "app/BaseGraphicsApplication.h"
#include "model/GeneralFilter.h"
#include "services/AboutBox.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "system/UsageValues.h"
#include "system/UserPrompt.h"
#include "window/CustomButton.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

namespace {

QString FilterTitle() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->GetFilter()->FilterName() : QString();
}

}  // namespace

// A plain flag, not a count: the first call with false enables the buttons again, so calls must
// come in pairs and not be nested. Either button may be null.
void FilterWindow::SetExternalOpening(bool opening) {
    openingExternal = opening;
    for (QPushButton* button : {okButton, cancelButton}) {
        if (button != nullptr) {
            button->setEnabled(!opening);
        }
    }
}

void FilterWindow::Help() {
    UsageCounters()[QStringLiteral("HelpInvoked")] += 1;
    const QUrl url(DocumentationUrl());
    SetExternalOpening(true);
    // The buttons are enabled again after the warning, on success and failure alike. The counter
    // above has already counted the attempt, whether or not the page opens.
    if (!QDesktopServices::openUrl(url)) {
        ShowPromptMessage(UserPrompt::Icon::kWarning, FilterTitle(),
                          tr("Unable to open '%1'.").arg(url.toString()),
                          UserPrompt::Owner::kActiveWindow);
    }
    SetExternalOpening(false);
}

void FilterWindow::OnHelpMenuAbout() {
    UsageCounters()[QStringLiteral("AboutBoxShown")] += 1;
    AboutBox box(this);
    box.exec();
}

void FilterWindow::ShowPreferences() {
    // The dialog's command (the hook) counts "PreferencesInvoked".
    if (Neighbours().showPreferences) {
        Neighbours().showPreferences(this);
    }
    // Read again after the hook returns, so the hook must not return before the dialog is closed.
    // eventFilter swallows tool-tip events while this is false.
    tooltipsEnabled = Preferences().TooltipsEnabled();
    // The dialog may have changed the matte; the hidden box hands it on to the preview.
    if (matteBox != nullptr) {
        // Qt signals an index change only if the index differs, so an unchanged matte sets nothing
        // off here.
        matteBox->setCurrentIndex(ReadPreviewMatte());
    }
    RestartPacing();
}

// Without a newsCount hook the count is 0, which leaves the button neither checkable nor checked.
// A button that is no NotifierButton gets everything but the badge.
void FilterWindow::RSSStateChanged() {
    const int count = Neighbours().newsCount ? Neighbours().newsCount() : 0;
    auto* button = qobject_cast<NotifierButton*>(newsButton);
    if (newsButton == nullptr) {
        return;
    }
    // Checkable first: a button that is not checkable ignores setChecked, which would leave the
    // first call with news unchecked.
    newsButton->setCheckable(count > 0);
    newsButton->setChecked(count > 0);
    if (button != nullptr) {
        button->badgeText = NotifierButton::BadgeTextFor(count);
    }
    newsButton->setToolTip(Neighbours().newsText ? Neighbours().newsText() : QString());
    newsButton->update();
}

void FilterWindow::OnRSSFeedClicked(bool /*checked*/) {
    UsageCounters()[QStringLiteral("UptoDateClicked")] += 1;
    SetExternalOpening(true);
    // A missing hook counts as a failed opening and brings up the warning.
    const bool opened = Neighbours().openNews ? Neighbours().openNews() : false;
    if (!opened) {
        ShowPromptMessage(UserPrompt::Icon::kWarning, FilterTitle(),
                          tr("Unable to open web browser to show messages."),
                          UserPrompt::Owner::kActiveWindow);
    }
    SetExternalOpening(false);
    // A click flips the state of a checkable button; this sets it again from the number of news
    // items.
    RSSStateChanged();
}

void FilterWindow::OnToFlickrClicked(bool /*checked*/) {
    IHostAdapter* source = Source();
    if (source == nullptr || !Neighbours().shareImages) {
        return;
    }
    const int kind = source->HostKind();
    // The condition groups as (kind == 1 || kind == 2): those kinds share the images selected in
    // the strip, the others every file of the source.
    const QList<int> ids = kind == 1 || kind == 2 ? SelectedImageIds() : source->FileIds();
    Neighbours().shareImages(QApplication::activeWindow(), ids);
}

// Nothing is scanned when the hook is missing or returns false. The section presets are scanned
// even if the catalogue's scan hook is not set.
void FilterWindow::runUserSettingsImport() {
    if (!Neighbours().importUserSettings || !Neighbours().importUserSettings()) {
        return;
    }
    // Settings were added: the catalogue and the section presets look again.
    if (Neighbours().scanForImportedSettings) {
        Neighbours().scanForImportedSettings();
    }
    scanForImportedPartialPresets();
}

void FilterWindow::onReloadStyle() {
    // The cast gives null for an application object of another class, and the call then does
    // nothing.
    if (auto* app = qobject_cast<BaseGraphicsApplication*>(QCoreApplication::instance())) {
        app->initApplicationStyle();
    }
}

void FilterWindow::onClearStyle() {
    qApp->setStyleSheet(QString());
}
