#pragma once
// TextureSwitchControl: the thumbnail button that chooses the texture of one overlay layer, and
// TextureSwitchPopup, the pop-up grid of the textures of its kind beside a list of categories.
//
// The control changes no parameter itself: it reports the chosen or previewed texture as the
// layer text stored in the texture's setting file (TextureSelected), and the texture browser
// applies it. Resting on a thumbnail previews it (commit false), a click chooses it (commit
// true); a pop-up dismissed without a choice asks for the state before it opened
// (restoreConfig). The lists are built when first needed, not with the control.
//
// It never emits ValueChanged or AddUndoStep. All connections are direct. GUI thread only.

#include <QDialog>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

#include "controls/ParameterControl.h"
#include "controls/TextureCatalog.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPropertyAnimation;

class TextureSwitchPopup : public QDialog {
    Q_OBJECT
public:
    explicit TextureSwitchPopup(QWidget* parent);

    void ScanTextureFolder(const QString& folder, const QString& kind);
    void ShowAt(QPoint topLeft, QPoint bottomRight);
    void SelectByName(TextureDef* entry);
    // A random other texture of the category of the one selected in the list; none without a
    // single selected entry or another texture of its category.
    TextureDef* CurrentTexture();
    TextureDef* FindByFileName(const QString& fileName) const;
    bool IsShown() const { return shown; }
    // Hidden (or made) at most 300 ms ago: a press that closed the pop-up does not reopen it.
    bool RecentlyHidden() const;

    // Monotonic milliseconds read by the reopen guard; tests install a clock of their own.
    std::function<qint64()> reopenClock;

    const TextureList& Textures() const { return textures; }
    QListWidget* TextureListWidget() const { return textureList; }
    QListWidget* CategoryListWidget() const { return categoryList; }
    RandomGenerator& Random() { return random; }

signals:
    void TextureSelected(TextureDef* entry, bool commit);
    void popupOpen();
    void popupClosed(bool choiceMade);

public slots:
    void OnItemClicked(QListWidgetItem* item);
    void OnShowHideAnimationFinished();
    void OnCategoryClicked(QListWidgetItem* item);
    void FilterByCategory(const QString& category);
    void DoSetup();
    void OnListItemEntered(QListWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TextureDef* EntryOf(QListWidgetItem* item) const;

    TextureDef* pendingSelection = nullptr;
    bool hoverPreview = false;
    bool setUpDone = false;
    bool choiceMade = false;
    QListWidget* categoryList = nullptr;
    QListWidget* textureList = nullptr;
    TextureList textures;
    QStringList categories;
    std::shared_ptr<QPropertyAnimation> fadeAnimation;
    bool shown = false;
    // When the pop-up was last hidden, or made (-1: never, which counts as long ago).
    qint64 lastHiddenAt = -1;
    bool filterInstalled = false;
    RandomGenerator random;
};

class TextureSwitchControl : public ParameterControl {
    Q_OBJECT
public:
    // The factory textures of the kind ("Border", "LightLeak", "DustScratch"); a folder other
    // than the factory one serves tests.
    TextureSwitchControl(int key, const QString& toolTip, const QString& kind,
                         const QString& folder = QString());

    QVector<int> Keys() const override { return {key}; }

    // Shows the texture whose image file is the name and selects it in the pop-up; emits nothing.
    void UpdateThumbnail(const QString& fileName);
    // Shows and selects the entry and emits TextureSelected (commit true).
    void SelectTexture(TextureDef* entry);
    TextureDef* CurrentTexture() { return popup->CurrentTexture(); }

    TextureSwitchPopup* Popup() const { return popup; }
    QString ShownName() const;

signals:
    void TextureSelected(int key, const QString& text, bool commit);
    void saveCurrentState(int key);
    void restoreConfig(int key);

public slots:
    // The texture chooser's value arrives through the browser, never from the window.
    void SetValueWithKey(int, const QVariant&) override {}
    void OnChangeTextureClicked();
    void OnTextureSelected(TextureDef* entry, bool commit);
    void onPopupOpen();
    void onPopupClosed(bool choiceMade);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ShowEntry(TextureDef& entry);

    int key;
    QWidget* button = nullptr;
    QLabel* iconLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* handleLabel = nullptr;
    TextureSwitchPopup* popup = nullptr;
    QString texturesFolder;
};
