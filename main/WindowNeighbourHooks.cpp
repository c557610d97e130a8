/*
 * Joins the editor window to the preferences dialog, the preset catalogue, the news feed, the
 * banner and the sharing dialog through a shared table of functions. InstallWindowNeighbours fills
 * that table before a window exists, so the news and banner hooks look the attached window up at
 * the time they run. AttachWindowNeighbours sets that window, and the factory wrapper calls it for
 * each FilterWindow it makes. The feed and the banner are found among the window's children
 * instead of being stored here, so without them a hook returns 0, an empty text or false, or does
 * nothing.
 */
#include "main/WindowNeighbourHooks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPointer>

#include "presets/SettingsManager.h"
#include "services/NotificationPanel.h"
#include "services/PreferencesDialog.h"
#include "services/PreferencesHost.h"
#include "services/RSSFeed.h"
#include "sharing/ToFlickrDialog.h"
#include "system/ProductInfo.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

namespace {

// A QPointer turns null when its window is destroyed, so a hook that runs late finds no window
// instead of a dangling pointer.
QPointer<FilterWindow>& AttachedWindow() {
    static QPointer<FilterWindow> window;
    return window;
}

RSSFeed* Feed() {
    FilterWindow* window = AttachedWindow();
    // Found by type among the direct children, which is why AttachWindowNeighbours must parent the
    // feed to the window itself.
    return window != nullptr ? window->findChild<RSSFeed*>(QString(), Qt::FindDirectChildrenOnly)
                             : nullptr;
}

// The window's banner, made inside its container on first use; null before the layout exists.
NotificationPanel* Banner() {
    FilterWindow* window = AttachedWindow();
    QWidget* container = window != nullptr ? window->notificationsWidget : nullptr;
    if (container == nullptr) {
        return nullptr;
    }
    // A banner made earlier is reused, so later notices replace its content instead of stacking
    // panels.
    if (auto* panel = container->findChild<NotificationPanel*>()) {
        return panel;
    }
    auto* panel = new NotificationPanel(container);
    panel->setMaximumWidth(800);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (auto* grid = qobject_cast<QGridLayout*>(container->layout())) {
        grid->addWidget(panel, 0, 0);
    }
    return panel;
}

// The Preferences command's side of the window. The window itself rereads its preferences and
// redraws once the hook returns, and it picks its background from a menu, not a selector.
class PreferencesWindowHost : public PreferencesHost {
public:
    explicit PreferencesWindowHost(FilterWindow* window) : window(window) {}
    QWidget* HostWidget() override { return window; }
    void scanForImportedSettings() override {
        SettingsManager::Instance()->scanForImportedSettings();
    }
    void scanForImportedPartialPresets() override {
        // The window is null when the hook's parent was not a FilterWindow; the preset rescan is
        // then skipped, while the settings rescan above still runs.
        if (window != nullptr) {
            window->scanForImportedPartialPresets();
        }
    }
    QComboBox* BackgroundSelector() override { return nullptr; }
    void PreferencesClosed() override {}

private:
    FilterWindow* window;
};

// The first start's import runs over the attached window and only notes whether settings were
// added: the window's import command does the rescans then.
class ImportHost : public PreferencesHost {
public:
    bool added = false;
    QWidget* HostWidget() override { return AttachedWindow(); }
    void scanForImportedSettings() override { added = true; }
    void scanForImportedPartialPresets() override { added = true; }
    QComboBox* BackgroundSelector() override { return nullptr; }
    void PreferencesClosed() override {}
};

}  // namespace

void InstallWindowNeighbours() {
    WindowNeighbours& hooks = Neighbours();
    hooks.showPreferences = [](QWidget* parent) {
        PreferencesWindowHost host(qobject_cast<FilterWindow*>(parent));
        ShowPreferences(host);
    };
    hooks.fillMatteSwatches = [](QComboBox* matte) {
        PreferencesDialog dialog(matte->window());
        // The dialog is built only to lend its swatch drawing to the selector, and it is destroyed
        // when the hook returns.
        dialog.FillBackgroundStyleImages(matte);
    };
    hooks.importUserSettings = [] {
        ImportHost host;
        // The host lives on the stack, so the import has to be done with it before this call
        // returns; either kind of scan is enough to set its flag.
        RunAutomaticImport(host);
        return host.added;
    };
    hooks.scanForImportedSettings = [] { SettingsManager::Instance()->scanForImportedSettings(); };
    hooks.newsCount = [] {
        RSSFeed* feed = Feed();
        return feed != nullptr ? feed->CountNewItems() : 0;
    };
    hooks.newsText = [] {
        RSSFeed* feed = Feed();
        return feed != nullptr ? feed->NewMessagesText() : QString();
    };
    hooks.openNews = [] {
        RSSFeed* feed = Feed();
        return feed != nullptr && feed->OpenMessages(BlogUrl());
    };
    hooks.showNotice = [](int type, const QString& text, int info, const QString& url) {
        if (NotificationPanel* panel = Banner()) {
            panel->SetNotification(type, text, info, url);
            panel->ShowNotification();
        }
    };
    hooks.shareImages = [](QWidget* parent, const QList<int>& ids) {
        ToFlickrDialog dialog(parent, ids);
        dialog.exec();
    };
    hooks.hideNotice = [] {
        if (NotificationPanel* panel = Banner()) {
            panel->HideNotification();
        }
    };
}

void AttachWindowNeighbours(FilterWindow& window) {
    // The feed asks for the news as it is made.
    if (StartTasks().newsFeed) {
        auto* feed = new RSSFeed();
        // The parent both owns the feed and makes it findable by Feed().
        feed->setParent(&window);
        QObject::connect(feed, &RSSFeed::ReadyForInteraction, &window,
                         &FilterWindow::RSSStateChanged);
    }
    // Set even when no feed was made, since the banner hooks need the window too.
    AttachedWindow() = &window;
}

EditorWindowFactory NeighbouredWindowFactory(EditorWindowFactory make) {
    // An empty factory is replaced before the lambda copies it, so the returned factory always has
    // something to call.
    if (!make) {
        make = FilterWindowFactory();
    }
    return [make](QWidget* parent, Qt::WindowFlags flags, int kind) {
        std::shared_ptr<EditorWindow> window = make(parent, flags, kind);
        // A window of another type, or a null one, is returned as it came and is not attached.
        if (auto* filterWindow = dynamic_cast<FilterWindow*>(window.get())) {
            AttachWindowNeighbours(*filterWindow);
        }
        return window;
    };
}
