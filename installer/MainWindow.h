#pragma once
// The installer's one top-level window: the maker's logo at the lower left, a title line, an
// etched separator above the Custom, Back and Next buttons, and the page of the current page
// state in the remaining area. It owns the pages, the keyboard commands, the uninstall prompt,
// the bill-of-materials box and the end of the wizard. One thread (the GUI thread).

#include <QFont>
#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installer/AnchorLayout.h"
#include "installer/MessageLoop.h"
#include "installer/SubView.h"
#include "setup/InstallModel.h"

class QLabel;
class QPushButton;

namespace installer {

namespace ButtonId {
inline constexpr int Next = 0x7874;    // low 16 bits of 'next'
inline constexpr int Back = 0x636B;    // of 'back'
inline constexpr int Custom = 0x746D;  // of 'cstm'
}  // namespace ButtonId

namespace AcceleratorCommand {
inline constexpr int Uninstall = 40008;
inline constexpr int OfferCustom = 40009;
inline constexpr int Next = 40010;
inline constexpr int BillOfMaterials = 40011;
inline constexpr int Back = 40012;
}  // namespace AcceleratorCommand

// The accelerator table 40001 of `language` (setup::kLanguageEnglish or kLanguageJapanese).
const AcceleratorTable& InstallerAccelerators(int language);

struct BillOfMaterialsEntry {
    std::string name;
    std::uint32_t mostSignificant = 0;
    std::uint32_t leastSignificant = 0;
};
std::vector<BillOfMaterialsEntry> ReadBillOfMaterials();
std::string FormatBillOfMaterials(const std::vector<BillOfMaterialsEntry>& entries);

// The documentation address opened by Finish: text 275 with the product name, without blanks
// and in lower case, for "%1".
std::string OnlineHelpAddress();

class CMainWnd : public setup::IStateChangeNotify,
                 public setup::IInstallModelChangedNotify,
                 public IAcceleratorTarget {
public:
    CMainWnd(setup::IInstallStateController& states, MessageLoopLists& lists,
             setup::InstallModel& model);
    ~CMainWnd() override;
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    QWidget* Window() const { return window_; }
    bool IsWindow() const { return window_ != nullptr; }

    void OnStateChanging(int, int) override {}
    void OnStateChanged(int oldState, int newState) override;
    void OnChosenHostsChanged() override;
    void OnAgreementAcceptedChanged() override { OnModelFlagChanged(); }
    void OnCustomInstallChanged() override { OnModelFlagChanged(); }
    void OnHostPathChanged() override { OnModelFlagChanged(); }
    void OnModelEvent(int) override { OnModelFlagChanged(); }
    void OnAcceleratorCommand(int command) override;
    void OnButtonCommand(int id);

    bool CanGoNext() const;
    bool CustomButtonEnabled() const;
    ISubView* Page(int state) const;

    // Window events.
    void OnSize(int width, int height);
    void Paint(QWidget* window);
    void OnClose();

private:
    void OnCreate();
    void BuildPageViews();
    void OnModelFlagChanged() { UpdateNextButton(); }
    void UpdateNextButton();
    void UpdateCustomButton();
    void ConfirmUninstall();
    void ShowBillOfMaterials();

    AnchorLayout pageLayout_;
    AnchorLayout nextLayout_;
    AnchorLayout backLayout_;
    AnchorLayout customLayout_;
    AnchorLayout titleLayout_;
    QWidget* window_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* custom_ = nullptr;
    QLabel* title_ = nullptr;
    QFont messageFont_;
    QFont titleFont_;
    ISubView* currentPage_ = nullptr;
    QImage logo_;
    setup::IInstallStateController& states_;
    setup::InstallModel& model_;
    std::map<int, std::unique_ptr<ISubView>> pages_;
    MessageLoopLists& lists_;
};

}  // namespace installer
