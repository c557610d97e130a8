#pragma once
// The four pages on which the user makes the installation's choices: the licence (page state
// 2), the hosts (7), the custom plug-in folder (4) and the shortcuts (11). Each writes into the
// install model; the main window decides from the model whether Next is allowed. Only 64-bit
// plug-ins exist: the custom page's 32-bit row stays disabled and its stored folder is not read.

#include <QLabel>

#include "installer/SubView.h"
#include "setup/Hosts.h"
#include "setup/InstallModel.h"

class QListWidget;

namespace installer {

// Control ids of the pages.
namespace ControlId {
inline constexpr int LicenseText = 1001;
inline constexpr int AgreeBox = 1002;
inline constexpr int HostList = 1005;
inline constexpr int Custom64Box = 1010;
inline constexpr int Custom64Path = 1011;
inline constexpr int Custom64Browse = 1012;
inline constexpr int Custom32Box = 1013;
inline constexpr int Custom32Path = 1014;
inline constexpr int Custom32Browse = 1015;
inline constexpr int DesktopBox = 42241;
inline constexpr int StartMenuBox = 42242;
inline constexpr int QuickLaunchBox = 42243;
}  // namespace ControlId

// A sunken one-line path that elides its middle when it does not fit.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    void SetPath(const QString& path);
    const QString& Path() const { return path_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString path_;
};

class LicenseView : public SubViewImpl {
public:
    LicenseView(QWidget* parent, setup::InstallModel& model);
    int OnCreate() override;
    int OnControlCommand(QObject* control, int id, int code) override;

private:
    setup::InstallModel& model_;
};

class ChooseHostView : public SubViewImpl, public setup::IInstallModelChangedNotify {
public:
    ChooseHostView(QWidget* parent, setup::InstallModel& model);
    int OnCreate() override;
    int OnNotify(QWidget* window, int controlId, const NotifyHeader& header) override;
    void OnModelEvent(int code) override;

private:
    QListWidget* List() const;
    // True when `point` (in the list's viewport) lies on the row's label, right of its check box.
    bool OnItemLabel(int row, QPoint point) const;

    setup::InstallModel& model_;
};

class CustomInstallView : public SubViewImpl {
public:
    CustomInstallView(QWidget* parent, setup::InstallModel& model);
    int OnCreate() override;
    void Show() override;
    int OnControlCommand(QObject* control, int id, int code) override;

private:
    setup::InstallModel& model_;
    setup::CustomHost host32_;
    setup::CustomHost host64_;
};

class ChooseShortcutsView : public SubViewImpl {
public:
    ChooseShortcutsView(setup::InstallModel& model, QWidget* parent);
    int OnCreate() override;
    int OnControlCommand(QObject* control, int id, int code) override;

private:
    setup::InstallModel& model_;
    bool quickLaunchInitiallyChecked_ = false;
};

// "no" for an empty text, "0", "false" and "FALSE"; "yes" for anything else.
bool ReadsAsYes(const std::string& text);

}  // namespace installer
