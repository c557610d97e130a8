/*
 * Builds four wizard pages and turns what the user does on them into changes of one shared install
 * model. Constructors create the page, and OnCreate fills in texts, anchors and starting states,
 * looking controls up by the id they were added under. Check boxes and buttons arrive in
 * OnControlCommand. The host list instead sends its Qt signals and clicks through SendNotify to
 * OnNotify, while OnModelEvent carries changes the other way, from the model back to the list.
 */
#include "installer/ChoicePages.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextBrowser>

#include "installer/InstallerText.h"
#include "installer/WizardServices.h"
#include "setup/SetupHelpers.h"

namespace installer {

namespace {

constexpr char kInstallerKey[] = "Software\\Velmora\\Installer";

// A null pointer or an object that is not a button counts as unchecked, because qobject_cast gives
// null for both.
bool IsChecked(QObject* control) {
    auto* box = qobject_cast<QAbstractButton*>(control);
    return box != nullptr && box->isChecked();
}

// Hands the list's clicks to the page as notifications, before the list handles them.
class ListClickFilter : public QObject {
public:
    // The list is the filter's parent, so the filter is deleted with it and list_ stays valid for
    // as long as the filter exists.
    ListClickFilter(QListWidget* list, std::function<void(int, QPoint)> onClick)
        : QObject(list), list_(list), onClick_(std::move(onClick)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QPoint point = mouse->position().toPoint();
                const QModelIndex index = list_->indexAt(point);
                // A click on the empty area below the last row has no valid index and is not
                // reported.
                if (index.isValid()) {
                    onClick_(index.row(), point);
                }
            }
        }
        // Returning false lets the list handle the click as well, so a click on the check box
        // itself is toggled by the list. The page therefore toggles for clicks on the label only;
        // otherwise the two would cancel out.
        return false;
    }

private:
    QListWidget* list_;
    std::function<void(int, QPoint)> onClick_;
};

}  // namespace

// The comparison is exact, so "False" or "no" still reads as yes.
bool ReadsAsYes(const std::string& text) {
    return !(text.empty() || text == "0" || text == "false" || text == "FALSE");
}

// The full path stays in path_ and in the tooltip; the label's text is only the shortened form for
// the present width, so read Path() and not text().
void PathLabel::SetPath(const QString& path) {
    path_ = path;
    setToolTip(path);
    setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(contentsRect().width(), 0)));
}

// Elides again from path_ and not from the shown text, so characters dropped at a narrow width
// come back when the label grows.
void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(contentsRect().width(), 0)));
}

// ---- Licence ----

LicenseView::LicenseView(QWidget* parent, setup::InstallModel& model) : model_(model) {
    CreatePage(parent, 350, 250);
    auto* agree = new QCheckBox;
    AddControl(agree, ControlId::AgreeBox);
    PlaceInDialogUnits(agree, 109, 218, 150, 10);
    auto* text = new QTextBrowser;
    AddControl(text, ControlId::LicenseText);
    text->setReadOnly(true);
    // Keeps a click on a link from replacing the licence text with the link's target.
    text->setOpenLinks(false);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PlaceInDialogUnits(text, 7, 7, 336, 196);
    FinishPage();
}

int LicenseView::OnCreate() {
    auto* agree = ControlAs<QCheckBox>(ControlId::AgreeBox);
    agree->setText(Text(206));
    // The box is as wide as its text needs, so no language's text is cut.
    agree->resize(std::max(agree->width(), agree->sizeHint().width()), agree->height());
    AddAnchor(ControlId::LicenseText, MakeAnchorLayout(7, 7, 7, 55, true, true, true, true));
    // Only the bottom is anchored, so the box sits 17 pixels above the page's lower edge and is
    // centred across it, within the 55 pixels the licence text leaves free.
    AddAnchor(ControlId::AgreeBox, MakeAnchorLayout(0, 0, 0, 17, false, false, false, true, true));
    LoadRtfResource(ControlAs<QTextBrowser>(ControlId::LicenseText), "LICENSE_TEXT",
                    "TYPE_LICENSE");
    agree->setChecked(false);
    return 1;
}

int LicenseView::OnControlCommand(QObject* control, int id, int) {
    if (id == ControlId::AgreeBox) {
        // Passes the box's present state, so clearing the box withdraws the acceptance.
        model_.SetAgreementAccepted(IsChecked(control));
    }
    return 0;
}

// ---- Hosts ----

ChooseHostView::ChooseHostView(QWidget* parent, setup::InstallModel& model) : model_(model) {
    // Listening starts before OnCreate has made the list, so a model event may come while there is
    // none; OnModelEvent checks for that.
    model_.AddListener(this);
    CreatePage(parent, 316, 184);
    FinishPage();
}

QListWidget* ChooseHostView::List() const {
    return ControlAs<QListWidget>(ControlId::HostList);
}

int ChooseHostView::OnCreate() {
    auto* list = new QListWidget;
    AddControl(list, ControlId::HostList);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->show();
    AddAnchor(ControlId::HostList, MakeAnchorLayout(7, 7, 7, 55, true, true, true, true));
    // Qt emits itemChanged for other item data besides the check mark, so the notification carries
    // just the row and OnNotify reads the mark itself.
    QObject::connect(list, &QListWidget::itemChanged, list, [this, list](QListWidgetItem* item) {
        NotifyHeader header;
        header.code = NotifyCode::ItemChanged;
        header.item = list->row(item);
        SendNotify(ControlId::HostList, header);
    });
    // Mouse events of a scrolling view go to its viewport, and indexAt expects viewport
    // coordinates, so the filter sits there and not on the list.
    list->viewport()->installEventFilter(new ListClickFilter(list, [this](int row, QPoint point) {
        NotifyHeader header;
        header.code = NotifyCode::Click;
        header.item = row;
        header.point = point;
        SendNotify(ControlId::HostList, header);
    }));
    for (setup::IVelmoraHost* host : model_.GetHosts()) {
        auto* item = new QListWidgetItem(FromUtf8(host->DisplayName()));
        // The item stores a bare pointer and does not own the host. It is cast to IVelmoraHost*
        // before becoming void*, and must be cast back to exactly that type, as OnNotify and
        // OnModelEvent do.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(host)));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Data, flags and this first mark are set before the item joins the list, so no
        // notification goes out for a half-built row.
        item->setCheckState(Qt::Unchecked);
        list->addItem(item);
        // Setting the mark reports the change, so at start every detected host is chosen.
        item->setCheckState(model_.customInstallOffered ? Qt::Unchecked : Qt::Checked);
    }
    // Space toggles the first host as soon as the list has the focus.
    if (list->count() > 0) {
        // NoUpdate makes the row current without selecting it.
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    }
    return 1;
}

// Rebuilds the style option for the row and asks the style where the check box is drawn, since its
// place and size differ between styles. The option must announce a check indicator for the style
// to reserve room for one.
bool ChooseHostView::OnItemLabel(int row, QPoint point) const {
    QListWidget* list = List();
    QListWidgetItem* item = list->item(row);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.font = list->font();
    option.fontMetrics = list->fontMetrics();
    const QRect check =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    // The label is the row's one column (300 pixels) right of the check box.
    QRect label = option.rect;
    label.setLeft(check.right() + 1);
    // Ends the label 300 pixels from the row's left edge, or at the row's own end if that comes
    // first. For a row from 0, 400 wide, with the check box ending at 20, the label starts at 21
    // and its width is min(379, 279) = 279, so its last pixel is 299.
    label.setWidth(std::min(label.width(), 300 - label.left() + option.rect.left()));
    return label.contains(point);
}

int ChooseHostView::OnNotify(QWidget*, int controlId, const NotifyHeader& header) {
    QListWidget* list = List();
    // Qt returns a null item for a row out of range, so a stale or negative row ends here.
    if (controlId != ControlId::HostList || list == nullptr || list->item(header.item) == nullptr) {
        return 1;
    }
    QListWidgetItem* item = list->item(header.item);
    auto* host = static_cast<setup::IVelmoraHost*>(item->data(Qt::UserRole).value<void*>());
    if (header.code == NotifyCode::ItemChanged) {
        if (item->checkState() == Qt::Unchecked) {
            model_.RemoveChosenHost(host);
        } else {
            model_.AddChosenHost(host);
        }
    } else if (header.code == NotifyCode::Click && OnItemLabel(header.item, header.point)) {
        // The model is not touched here: changing the mark raises itemChanged, which comes back to
        // this method as ItemChanged and adds or removes the host.
        item->setCheckState(item->checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    }
    return 1;
}

// Resets every row on code 2, replacing marks the user has set: all cleared when the custom
// install is offered, all set when it is not.
void ChooseHostView::OnModelEvent(int code) {
    QListWidget* list = List();
    if (code != 2 || list == nullptr) {
        return;
    }
    const bool offered = model_.customInstallOffered;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        auto* host = static_cast<setup::IVelmoraHost*>(item->data(Qt::UserRole).value<void*>());
        item->setCheckState(offered ? Qt::Unchecked : Qt::Checked);
        // A mark that already has the wanted state raises no itemChanged, so the model is updated
        // here for each row as well. A row whose mark does change reaches the model by both ways.
        if (offered) {
            model_.RemoveChosenHost(host);
        } else {
            model_.AddChosenHost(host);
        }
    }
}

// ---- Custom folder ----

CustomInstallView::CustomInstallView(QWidget* parent, setup::InstallModel& model) : model_(model) {
    CreatePage(parent, 350, 250);
    // Positions and sizes are in dialog units. Once the pixel anchors from OnCreate apply, they
    // replace the positions and the widths of boxes and paths, whose heights still come from here.
    const struct {
        int id;
        int x, y, width, height;
        int kind;  // 0 check box, 1 path, 2 push button
    } controls[] = {
        {ControlId::Custom32Box, 10, 71, 39, 10, 0},
        {ControlId::Custom32Path, 10, 93, 250, 19, 1},
        {ControlId::Custom32Browse, 282, 99, 49, 19, 2},
        {ControlId::Custom64Box, 7, 21, 39, 10, 0},
        {ControlId::Custom64Path, 7, 43, 250, 19, 1},
        {ControlId::Custom64Browse, 279, 49, 49, 19, 2},
    };
    for (const auto& c : controls) {
        QWidget* control = nullptr;
        if (c.kind == 0) {
            control = new QCheckBox;
        } else if (c.kind == 1) {
            auto* path = new PathLabel;
            path->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            path->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Shows the path literally; by default a QLabel guesses whether its text is rich text.
            path->setTextFormat(Qt::PlainText);
            control = path;
        } else {
            control = new QPushButton;
        }
        AddControl(control, c.id);
        PlaceInDialogUnits(control, c.x, c.y, c.width, c.height);
    }
    FinishPage();
    host32_.Set64Bit(false);
    host64_.Set64Bit(true);
}

int CustomInstallView::OnCreate() {
    ControlAs<QCheckBox>(ControlId::Custom32Box)->setText(Text(216));
    ControlAs<QPushButton>(ControlId::Custom32Browse)->setText(Text(219));
    ControlAs<QCheckBox>(ControlId::Custom64Box)->setText(Text(217));
    ControlAs<QPushButton>(ControlId::Custom64Browse)->setText(Text(219));
    // The browse buttons are anchored on one side per axis, so this size is the one they keep.
    Control(ControlId::Custom32Browse)->resize(80, 24);
    Control(ControlId::Custom64Browse)->resize(80, 24);
    AddAnchor(ControlId::Custom32Browse, MakeAnchorLayout(0, 20, 47, 0, true, false, true, false));
    AddAnchor(ControlId::Custom64Browse, MakeAnchorLayout(0, 20, 210, 0, true, false, true, false));
    AddAnchor(ControlId::Custom32Box, MakeAnchorLayout(7, 7, 17, 0, true, true, true, false));
    AddAnchor(ControlId::Custom64Box, MakeAnchorLayout(7, 7, 180, 0, true, true, true, false));
    // The path stops 132 pixels from the right while the button starts at 20 + 80 = 100, leaving a
    // gap of 32. On a page 500 wide the path spans 7 to 368 and the button 400 to 480.
    AddAnchor(ControlId::Custom32Path, MakeAnchorLayout(7, 132, 47, 0, true, true, true, false));
    AddAnchor(ControlId::Custom64Path, MakeAnchorLayout(7, 132, 210, 0, true, true, true, false));
    // No 32-bit plug-in exists: its row is shown, disabled and empty.
    for (int id : {ControlId::Custom32Box, ControlId::Custom32Path, ControlId::Custom32Browse}) {
        Control(id)->setEnabled(false);
    }
    static_cast<PathLabel*>(Control(ControlId::Custom32Path))->SetPath({});
    // Without WOW64 the 64-bit row is disabled too, which leaves no usable control on the page.
    if (!setup::IsWow64()) {
        for (int id :
             {ControlId::Custom64Browse, ControlId::Custom64Box, ControlId::Custom64Path}) {
            Control(id)->setEnabled(false);
        }
    }
    return 1;
}

// Runs at each showing of the page, so the stored folder is read anew and the label is cleared
// first, even where the 64-bit row is disabled.
void CustomInstallView::Show() {
    GetWindow()->show();
    FocusFirstControl();
    auto* path64 = static_cast<PathLabel*>(Control(ControlId::Custom64Path));
    path64->SetPath({});
    if (!setup::IsWow64()) {
        return;
    }
    const std::string folder = setup::ReadUserString(kInstallerKey, "Plugins64");
    Control(ControlId::Custom64Browse)->setEnabled(false);
    path64->SetPath(FromUtf8(folder));
    if (!folder.empty()) {
        ControlAs<QCheckBox>(ControlId::Custom64Box)->setChecked(true);
        // The folder is set first, so the host already carries its path when the model receives
        // it.
        host64_.SetPath(setup::HostPathKind::PluginFolder, folder);
        model_.AddChosenHost(&host64_);
        Control(ControlId::Custom64Browse)->setEnabled(true);
    }
}

int CustomInstallView::OnControlCommand(QObject* control, int id, int) {
    if (id == ControlId::Custom64Box) {
        const bool checked = IsChecked(control);
        if (checked) {
            // The host can be chosen before it has a folder; Browse, enabled just below, supplies
            // one afterwards.
            model_.AddChosenHost(&host64_);
        } else {
            model_.RemoveChosenHost(&host64_);
        }
        Control(ControlId::Custom64Path)->setEnabled(checked);
        Control(ControlId::Custom64Browse)->setEnabled(checked);
    } else if (id == ControlId::Custom64Browse) {
        // Without a folder service the result is an empty string, handled like a cancelled dialog.
        const QString folder =
            Services().chooseFolder ? Services().chooseFolder(Parent(), Text(215)) : QString();
        // A cancelled dialog leaves the folder as it was.
        if (!folder.isEmpty()) {
            static_cast<PathLabel*>(Control(ControlId::Custom64Path))->SetPath(folder);
            host64_.SetPath(setup::HostPathKind::PluginFolder, folder.toStdString());
            // The path was changed on the host object directly, so the model has to be told
            // separately.
            model_.NotifyHostPathChanged();
        }
    }
    return 0;
}

// ---- Shortcuts ----

ChooseShortcutsView::ChooseShortcutsView(setup::InstallModel& model, QWidget* parent)
    : model_(model) {
    CreatePage(parent, 316, 184);
    FinishPage();
}

int ChooseShortcutsView::OnCreate() {
    // The quick-launch box belongs to systems before the ones this runs on.
    const bool quickLaunch = !setup::IsWindows7OrLater();
    struct Box {
        int id;
        int text;
        int top;
    };
    std::vector<Box> boxes = {{ControlId::DesktopBox, 269, 40}, {ControlId::StartMenuBox, 267, 80}};
    if (quickLaunch) {
        boxes.push_back({ControlId::QuickLaunchBox, 268, 120});
    }
    for (const Box& b : boxes) {
        auto* box = new QCheckBox(Text(b.text));
        AddControl(box, b.id);
        box->setFont(GetMessageFont());
        // The height of 24 stays, but the left and right anchors replace the width: on a page 400
        // wide the box spans 20 to 380.
        box->resize(80, 24);
        // Qt keeps a child hidden when it is added to a parent that is already visible, until it
        // is shown explicitly.
        box->show();
        AddAnchor(b.id, MakeAnchorLayout(20, 20, b.top, 0, true, true, true, false));
    }
    // A key with an empty value leaves its box unticked, as ReadsAsYes answers no for it.
    ControlAs<QCheckBox>(ControlId::DesktopBox)
        ->setChecked(ReadsAsYes(model_.GetInfo(setup::InfoKey::DesktopShortcut)));
    ControlAs<QCheckBox>(ControlId::StartMenuBox)
        ->setChecked(ReadsAsYes(model_.GetInfo(setup::InfoKey::StartMenuShortcut)));
    if (quickLaunch) {
        ControlAs<QCheckBox>(ControlId::QuickLaunchBox)->setChecked(quickLaunchInitiallyChecked_);
    }
    return 1;
}

int ChooseShortcutsView::OnControlCommand(QObject* control, int id, int) {
    setup::InfoKey key;
    if (id == ControlId::DesktopBox) {
        key = setup::InfoKey::DesktopShortcut;
    } else if (id == ControlId::StartMenuBox) {
        key = setup::InfoKey::StartMenuShortcut;
    } else if (id == ControlId::QuickLaunchBox) {
        key = setup::InfoKey::QuickLaunchShortcut;
    } else {
        // Leaving here for other ids also keeps key from being read before it has a value.
        return 0;
    }
    // Writes "1" or "0", which ReadsAsYes turns back into the same tick when the page is created
    // from the model.
    model_.SetInfo(key, IsChecked(control) ? "1" : "0");
    return 0;
}

}  // namespace installer
