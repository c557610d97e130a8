#pragma once
// SettingsWidget: the "Presets" pane: a title with delete, new and reset buttons, six filter
// buttons, the search line with the collapse-all and columns buttons, the view of the browser's
// scene, and a thin grip at the right edge that drags the pane wider or narrower.
//
// The pane makes the scene (without a Qt parent: the catalogue keeps using it once attached,
// so the pane never deletes it) and hands it to the installed catalogue. It reaches the window
// through PresetBrowserWindow (BrowserHost.h) and works without one: growing by the grip then
// does nothing. Width and column count live in the preferences ("SettingsWidgetWidth", read at
// construction and written at destruction; "PresetNumberColumns"). GUI thread only.

#include <QList>
#include <QPoint>
#include <QWidget>

class LineEditWithButton;
class QGraphicsView;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class SettingsScene;

class SettingsWidget : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWidget(QWidget* parent = nullptr);
    ~SettingsWidget() override;

    // The pane constructed last (none once it is gone).
    static SettingsWidget* Current();

    SettingsScene* Scene() const { return scene_; }
    QGraphicsView* View() const { return view_; }
    LineEditWithButton* SearchLine() const { return searchLine_; }
    QWidget* Grip() const { return grip_; }
    QToolButton* DeleteButton() const { return deleteButton_; }
    QToolButton* ColumnsButton() const { return columnsButton_; }
    QToolButton* CollapseButton() const { return collapseButton_; }
    // All, Color, B&W, Favorites, User, Recent.
    const QList<QPushButton*>& FilterButtons() const { return filterButtons_; }
    QHBoxLayout* TitleRow() const { return titleRow_; }

    void UpdateThumbnailSize();
    void SelectSetting(const QString& category, const QString& name, bool user);
    void ClearSelection();
    void SelectNext();
    void SelectPrevious();
    void ShowAll();
    // Releases every filter button and presses the one of the filter.
    void PressFilterButton(int kind, int mode);

    QSize sizeHint() const override;

signals:
    void AddUndoStep();
    void LoadNeutralSetting();

public slots:
    void recalculateLayout();
    void forwardUndoStep();
    void disableDeleteButton();
    void enableDeleteButton();
    void onHomePressed();
    void toggleNumberOfColumns();

protected slots:
    void collapseAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* MakeToolButton(const QString& normal, const QString& active, const QString& tip);

    QWidget* grip_ = nullptr;
    int rememberedWidth_ = 450;
    int hintHeight_ = 500;
    QGraphicsView* view_ = nullptr;
    QList<QPushButton*> filterButtons_;
    QToolButton* columnsButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QToolButton* collapseButton_ = nullptr;
    QHBoxLayout* titleRow_ = nullptr;
    LineEditWithButton* searchLine_ = nullptr;
    SettingsScene* scene_ = nullptr;
    QPoint pressPoint_;
    int pressWidth_ = 0;
};
