/*
 * Shows the wizard's pages in one fixed-size window and turns buttons, keys and model changes into
 * page-state moves. Buttons and accelerators ask the state controller to go on or back; its answer
 * arrives in OnStateChanged, which swaps the page and sets the captions and buttons. Model
 * notifications lead to UpdateNextButton, which asks CanGoNext whether the current page is filled
 * in. The pages must be built and the window registered with the model and the states before the
 * first Next. The bill-of-materials helpers parse and format a text resource, apart from the
 * window's state.
 */
#include "installer/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "installer/ChoicePages.h"
#include "installer/InstallerText.h"
#include "installer/StatusPages.h"
#include "installer/WizardServices.h"
#include "platform/DebugOutput.h"
#include "setup/EmbeddedResources.h"
#include "setup/SetupHelpers.h"
#include "setup/SetupNames.h"
#include "setup/TextHelpers.h"
#include "setup/ZipPayload.h"

namespace installer {

using namespace setup::PageState;

namespace {

// The main window's widget: its events go to the window object.
class MainWindowWidget : public QWidget {
public:
    explicit MainWindowWidget(CMainWnd& owner) : owner_(&owner) {
        setObjectName(QStringLiteral("Velmora Installer"));
    }
    // Cuts the tie before the widget is deleted, so that events sent during its destruction no
    // longer reach the window object.
    void Detach() { owner_ = nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (owner_ != nullptr) {
            owner_->OnSize(width(), height());
        }
    }
    void paintEvent(QPaintEvent*) override {
        if (owner_ != nullptr) {
            owner_->Paint(this);
        }
    }
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (owner_ != nullptr) {
            owner_->OnClose();
        }
    }

private:
    CMainWnd* owner_;
};

QString BackButtonText(int state) {
    return Text(state == Agreement || state == NotAdmin ? 207 : 199);
}

QString NextButtonText(int state) {
    if (state == Complete) {
        return Text(274);
    }
    return Text(state == Error || state == NotAdmin ? 207 : 202);
}

QString PageTitleText(int state) {
    switch (state) {
        case Agreement:
            return Text(238);
        case CustomInstall:
            return Text(240);
        case Progress:
            return Text(243);
        case Complete:
            return Text(273);
        case ChooseHost:
            return Text(210);
        case Error:
            return Text(241);
        case NotAdmin:
            return Text(262);
        case ChooseShortcuts:
            return Text(265);
        default:
            return Text(231);
    }
}

QString Truncated(QString text) {
    text.truncate(1023);  // the 1024-character buffers of the formatted texts
    return text;
}

// Without a message box service the answer is No, so a question that needs a Yes, such as the
// uninstall prompt, counts as refused.
QMessageBox::StandardButton Ask(QWidget* owner, const QString& caption, const QString& text,
                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
    platform::DebugOutput("message box: " + caption.toStdString() + ": " + text.toStdString());
    if (!Services().messageBox) {
        return QMessageBox::No;
    }
    return Services().messageBox(owner, caption, text, icon, buttons);
}

}  // namespace

// The tables are static because the message loop keeps their addresses. Commands 40003 and 40005
// reach the default case of OnAcceleratorCommand and do nothing, but their keys are still used up
// by the event filter.
const AcceleratorTable& InstallerAccelerators(int language) {
    static const AcceleratorTable english = {
        {QKeyCombination(Qt::AltModifier, Qt::Key_U), AcceleratorCommand::Uninstall},
        {QKeyCombination(Qt::AltModifier, Qt::Key_C), AcceleratorCommand::OfferCustom},
        {QKeyCombination(Qt::Key_Return), AcceleratorCommand::Next},
        {QKeyCombination(Qt::AltModifier, Qt::Key_B), AcceleratorCommand::BillOfMaterials},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Return), AcceleratorCommand::Back},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Slash), 40003},
        {QKeyCombination(Qt::AltModifier, Qt::Key_X), 40005},
    };
    // The Japanese table holds only the two commands nothing handles.
    static const AcceleratorTable japanese = {
        {QKeyCombination(Qt::AltModifier, Qt::Key_Slash), 40003},
        {QKeyCombination(Qt::AltModifier, Qt::Key_X), 40005},
    };
    return language == setup::kLanguageJapanese ? japanese : english;
}

// Reads one entry from each line of the form name:high low. For example "Core:65538 196612" gives
// the name Core and the numbers 65538 and 196612. An empty list means that the resource couldn't
// be loaded or had no usable line.
std::vector<BillOfMaterialsEntry> ReadBillOfMaterials() {
    std::vector<BillOfMaterialsEntry> entries;
    std::string bill;
    if (!setup::LoadBillOfMaterials(bill)) {
        return entries;
    }
    std::istringstream lines(bill);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() <= 4) {
            continue;
        }
        const std::size_t colon = line.find(':');
        BillOfMaterialsEntry entry;
        // Without a colon, substr takes the whole line as the name and both numbers stay 0.
        entry.name = line.substr(0, colon);
        if (colon != std::string::npos) {
            const char* rest = line.c_str() + colon + 1;
            char* end = nullptr;
            entry.mostSignificant = static_cast<std::uint32_t>(std::strtoll(rest, &end, 10));
            // Parsing goes on where the first number ended; strtoll skips the white space between
            // the two.
            entry.leastSignificant = static_cast<std::uint32_t>(std::strtoll(end, nullptr, 10));
        }
        entries.push_back(entry);
    }
    return entries;
}

std::string FormatBillOfMaterials(const std::vector<BillOfMaterialsEntry>& entries) {
    std::string text;
    for (const BillOfMaterialsEntry& entry : entries) {
        char line[1024];
        std::snprintf(line, sizeof line, "%s version %u.%u.%u.%u\n", entry.name.c_str(),
                      entry.mostSignificant >> 16, entry.mostSignificant & 0xFFFF,
                      entry.leastSignificant >> 16, entry.leastSignificant & 0xFFFF);
        text += line;
    }
    return text;
}

std::string OnlineHelpAddress() {
    std::string name = setup::RemoveWhiteSpace(setup::SetupNames().productName);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return setup::ReplaceAll(Text(275).toStdString(), "%1", name);
}

// window_ has to be set before OnCreate, which makes it the parent of the controls. The first page
// is already chosen inside OnCreate, so the window appears with its content in place.
CMainWnd::CMainWnd(setup::IInstallStateController& states, MessageLoopLists& lists,
                   setup::InstallModel& model)
    : messageFont_(GetMessageFont()), states_(states), model_(model), lists_(lists) {
    auto* window = new MainWindowWidget(*this);
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window_ = window;
    OnCreate();
    window_->show();
}

CMainWnd::~CMainWnd() {
    // The pages go before their widgets.
    currentPage_ = nullptr;
    // currentPage_ is cleared first, so a resize that arrives meanwhile finds no page to lay out.
    pages_.clear();
    if (window_ != nullptr) {
        static_cast<MainWindowWidget*>(window_)->Detach();
        delete window_;
    }
}

void CMainWnd::OnCreate() {
    // The page's distances repeat numbers used in Paint: 128 is the logo's width and 40 the height
    // of the separator above the lower edge. Changing one means changing the other.
    pageLayout_ = MakeAnchorLayout(128, 0, 32, 40, true, true, true, true);
    nextLayout_ = MakeAnchorLayout(0, 16, 0, 8, false, false, true, true);
    backLayout_ = MakeAnchorLayout(0, 112, 0, 8, false, false, true, true);
    customLayout_ = MakeAnchorLayout(0, 208, 0, 8, false, false, true, true);
    titleLayout_ = MakeAnchorLayout(135, 7, 7, 0, true, true, true, false);

    // A fixed size, centred in the work area of the screen.
    window_->setFixedSize(600, 450);
    // The area's own origin is added because a panel can shift it. A work area of 1920 by 1040 at
    // 0, 0 puts the window at (1920 - 600) / 2 = 660 and (1040 - 450) / 2 = 295.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window_->move(area.left() + (area.width() - 600) / 2,
                      area.top() + (area.height() - 450) / 2);
    }
    const setup::SetupNames names;
    std::vector<unsigned char> icon;
    if (setup::CreateResourceStream("VELMORA_LOGO", "TYPE_PNG_IMAGE", icon) == 0) {
        QPixmap pixmap;
        pixmap.loadFromData(icon.data(), static_cast<uint>(icon.size()), "PNG");
        window_->setWindowIcon(QIcon(pixmap));
    }
    window_->setWindowTitle(
        QStringLiteral("%1 %2 %3")
            .arg(FromUtf8(names.makerName), FromUtf8(names.productName), Text(231)));

    const int w = window_->width();
    const int h = window_->height();
    next_ = new QPushButton(window_);
    next_->setObjectName(ControlName(FourCharCode("next")));
    // Matches nextLayout_: at 600 by 450 the right edge is at 504 + 80 = 584, 16 from the border,
    // and the lower edge at 418 + 24 = 442, 8 from it.
    next_->setGeometry(w - 96, h - 32, 80, 24);
    next_->setDefault(true);
    back_ = new QPushButton(BackButtonText(states_.State()), window_);
    back_->setObjectName(ControlName(FourCharCode("back")));
    back_->setGeometry(w - 192, h - 32, 80, 24);
    custom_ = new QPushButton(Text(220), window_);
    custom_->setObjectName(ControlName(FourCharCode("cstm")));
    custom_->setGeometry(w - 268, h - 32, 100, 24);
    custom_->hide();
    title_ = new QLabel(Text(220), window_);
    title_->setObjectName(QStringLiteral("title"));
    title_->setGeometry(250, 7, 200, 30);
    for (QPushButton* button : {next_, back_, custom_}) {
        button->setFont(messageFont_);
        button->setAutoDefault(false);
    }
    titleFont_ = messageFont_;
    titleFont_.setPixelSize(18);
    title_->setFont(titleFont_);
    QObject::connect(next_, &QPushButton::clicked, window_,
                     [this] { OnButtonCommand(ButtonId::Next); });
    QObject::connect(back_, &QPushButton::clicked, window_,
                     [this] { OnButtonCommand(ButtonId::Back); });
    QObject::connect(custom_, &QPushButton::clicked, window_,
                     [this] { OnButtonCommand(ButtonId::Custom); });
    OnSize(w, h);

    BuildPageViews();
    // From here on notifications can come in, and their handlers need the buttons and pages_. Next
    // comes last because its state change brings up the first page, which OnStateChanged can only
    // do once the window is registered.
    model_.AddListener(this);
    currentPage_ = nullptr;
    states_.AddListener(this);
    states_.Next(model_);
}

// Every page is built once and kept under its state's number, so returning to a page meets the
// same object. A state without an entry leaves the page area empty.
void CMainWnd::BuildPageViews() {
    pages_[Agreement] = std::make_unique<LicenseView>(window_, model_);
    pages_[ChooseHost] = std::make_unique<ChooseHostView>(window_, model_);
    pages_[Progress] = std::make_unique<ProgressView>(model_, window_, lists_);
    pages_[Complete] = std::make_unique<RegisterView>(window_, model_);
    pages_[CustomInstall] = std::make_unique<CustomInstallView>(window_, model_);
    pages_[Error] = std::make_unique<ErrorView>(window_, model_);
    pages_[NotAdmin] = std::make_unique<NotAdminView>(window_);
    pages_[HostIsRunning] = std::make_unique<HostIsRunningView>(window_, lists_, model_);
    pages_[ChooseShortcuts] = std::make_unique<ChooseShortcutsView>(model_, window_);
}

ISubView* CMainWnd::Page(int state) const {
    const auto found = pages_.find(state);
    return found == pages_.end() ? nullptr : found->second.get();
}

void CMainWnd::OnSize(int width, int height) {
    ApplyAnchorLayout(nextLayout_, next_, width, height);
    ApplyAnchorLayout(backLayout_, back_, width, height);
    ApplyAnchorLayout(customLayout_, custom_, width, height);
    ApplyAnchorLayout(titleLayout_, title_, width, height);
    // Only the current page is laid out; the others get their place in OnStateChanged when their
    // turn comes.
    if (currentPage_ != nullptr) {
        ApplyAnchorLayout(pageLayout_, currentPage_->GetWindow(), width, height);
    }
}

void CMainWnd::Paint(QWidget* window) {
    const int w = window->width();
    const int h = window->height();
    QPainter painter(window);
    painter.fillRect(window->rect(), window->palette().color(QPalette::Button));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Decoded at the first paint and then kept; while the resource fails to load, each paint tries
    // again and leaves the logo out.
    if (logo_.isNull()) {
        std::vector<unsigned char> bytes;
        if (setup::CreateResourceStream("VELMORA_LOGO", "TYPE_PNG_IMAGE", bytes) == 0) {
            logo_.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
        }
    }
    if (!logo_.isNull()) {
        painter.drawImage(QRect(0, h - 138, 128, 128), logo_);
    }
    painter.setPen(QPen(window->palette().color(QPalette::Dark), 2.0));
    painter.drawLine(135, h - 40, w - 7, h - 40);
    painter.setPen(QPen(window->palette().color(QPalette::Light), 2.0));
    painter.drawLine(135, h - 38, w - 7, h - 38);
}

void CMainWnd::OnClose() {
    PostQuitMessage(lists_, 0);
}

// UpdateNextButton and UpdateCustomButton read the state from states_, not from newState, so the
// controller must have switched before it calls this.
void CMainWnd::OnStateChanged(int oldState, int newState) {
    // End shows no page: the current one stays up while the loop winds down, and the online help
    // opens only when the wizard got here from Complete.
    if (newState == End) {
        platform::DebugOutput("page state 8");
        PostQuitMessage(lists_, 0);
        if (setup::ReadShowSupportUrl() && oldState == Complete && Services().openUrl) {
            Services().openUrl(OnlineHelpAddress());
        }
        return;
    }
    if (currentPage_ != nullptr) {
        currentPage_->Hide();
    }
    back_->setText(BackButtonText(newState));
    next_->setText(NextButtonText(newState));
    title_->setText(PageTitleText(newState));
    UpdateNextButton();
    back_->setEnabled(newState != Progress && newState != NotAdmin);
    UpdateCustomButton();
    platform::DebugOutput("page state " + std::to_string(newState) + ": " +
                          title_->text().toStdString() + " | " + back_->text().toStdString() +
                          " | " + next_->text().toStdString());
    // currentPage_ and all captions are settled before Show, because Show may not return until the
    // installation is over, and resizes and model changes in between rely on them.
    currentPage_ = Page(newState);
    if (currentPage_ != nullptr) {
        ApplyAnchorLayout(pageLayout_, currentPage_->GetWindow(), window_->width(),
                          window_->height());
        // The copying page runs the whole installation here.
        currentPage_->Show();
    }
}

// Used for both the Next button and the Next accelerator, so the two can't disagree. CustomInstall
// asks for at least one chosen host and a plugin folder for each of them; ChooseHost only asks for
// the host.
bool CMainWnd::CanGoNext() const {
    switch (states_.State()) {
        case Agreement:
            return model_.AgreementAccepted();
        case CustomInstall: {
            const auto chosen = model_.GetChosenHosts();
            if (chosen.empty()) {
                return false;
            }
            for (const setup::IVelmoraHost* host : chosen) {
                if (host->GetPath(setup::HostPathKind::PluginFolder).empty()) {
                    return false;
                }
            }
            return true;
        }
        case Progress:
            return false;
        case ChooseHost:
            return !model_.GetChosenHosts().empty();
        case HostIsRunning:
            // Checked afresh at each call, but nothing here polls: the button follows a host's
            // exit only when a notification leads to UpdateNextButton.
            return !setup::IsAnyHostRunning(model_);
        default:
            return true;
    }
}

// On ChooseHost this is the opposite of CanGoNext, so just one of Custom and Next can be pressed:
// Custom with no host chosen, Next with one or more.
bool CMainWnd::CustomButtonEnabled() const {
    return states_.State() == ChooseHost && model_.GetChosenHosts().empty();
}

void CMainWnd::UpdateNextButton() {
    const bool enabled = CanGoNext();
    if (enabled != next_->isEnabled()) {
        platform::DebugOutput(enabled ? "next enabled" : "next disabled");
    }
    next_->setEnabled(enabled);
    if (enabled) {
        next_->setDefault(true);
        back_->setDefault(false);
    }
}

void CMainWnd::UpdateCustomButton() {
    custom_->setVisible(states_.State() == ChooseHost && model_.customInstallOffered);
    custom_->setEnabled(CustomButtonEnabled());
}

void CMainWnd::OnChosenHostsChanged() {
    UpdateNextButton();
    custom_->setEnabled(CustomButtonEnabled());
}

void CMainWnd::OnButtonCommand(int id) {
    if (id == ButtonId::Next) {
        states_.Next(model_);
    } else if (id == ButtonId::Back) {
        states_.Back(model_);
    } else if (id == ButtonId::Custom) {
        // Set before Next, so the state controller already finds the custom choice in the model.
        model_.SetCustomInstall(true);
        states_.Next(model_);
    }
}

void CMainWnd::OnAcceleratorCommand(int command) {
    switch (command) {
        case AcceleratorCommand::Uninstall:
            ConfirmUninstall();
            break;
        case AcceleratorCommand::OfferCustom:
            // The model event only refreshes Next in this window, so the Custom button is updated
            // separately.
            model_.customInstallOffered = true;
            model_.NotifyEvent(2);
            UpdateCustomButton();
            break;
        case AcceleratorCommand::Next:
            // A key isn't stopped by a disabled button, so the check is made here.
            if (CanGoNext()) {
                states_.Next(model_);
            }
            break;
        case AcceleratorCommand::BillOfMaterials:
            ShowBillOfMaterials();
            break;
        case AcceleratorCommand::Back:
            // The same two states in which OnStateChanged disables the Back button.
            if (states_.State() != Progress && states_.State() != NotAdmin) {
                states_.Back(model_);
            }
            break;
        default:
            break;
    }
}

void CMainWnd::ConfirmUninstall() {
    const std::string product = setup::SetupNames().productName;
    QString question = Text(256);
    question.replace(QStringLiteral("%s"), FromUtf8(product));
    if (Ask(window_, QStringLiteral("Uninstall"), Truncated(question), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    setup::InstallContext context(&model_);
    if (Services().runUninstall) {
        Services().runUninstall(context, product);
    }
    Ask(window_, QStringLiteral("Uninstall"), Text(257), QMessageBox::Information, QMessageBox::Ok);
}

void CMainWnd::ShowBillOfMaterials() {
    Ask(window_, QStringLiteral("Bill of Materials"),
        FromUtf8(FormatBillOfMaterials(ReadBillOfMaterials())), QMessageBox::Information,
        QMessageBox::Ok);
}

}  // namespace installer
