/*
 * Builds the pages that report how the installation stands and, for copying, runs it. Each
 * constructor starts with CreatePage and ends with FinishPage, which leads to OnCreate while that
 * constructor is still running. The host page polls by timer while it is shown; the copying page
 * works inside Show and is told of progress through ProgressEvent, which pumps waiting events so
 * that the window still reacts. A failed run is recorded in the model's installFailed, from which
 * the page tables choose the error page.
 */
#include "installer/StatusPages.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTimerEvent>

#include "installer/InstallerText.h"
#include "installer/WizardServices.h"
#include "platform/DebugOutput.h"
#include "setup/SetupNames.h"
#include "setup/ZipPayload.h"

namespace installer {

namespace {

// The arguments run left, right, top: the progress bar's (7, 20, 80) means 7 from the left, 20
// from the right and 80 from the top.
AnchorLayout TopAnchor(int left, int right, int top) {
    AnchorLayout layout;
    layout.left = left;
    layout.right = right;
    layout.top = top;
    layout.anchoredTop = true;
    layout.anchoredLeft = true;
    layout.anchoredRight = true;
    return layout;
}

AnchorLayout TopCentred(int top) {
    AnchorLayout layout;
    layout.top = top;
    layout.anchoredTop = true;
    layout.centredHorizontally = true;
    return layout;
}

// The read-only text boxes: no frame, no caret, the page's colour behind them.
QTextBrowser* MakeTextBox() {
    // Made without a parent; AddControl puts it under the page, which then deletes it.
    auto* box = new QTextBrowser;
    box->setReadOnly(true);
    box->setOpenLinks(false);
    box->setFrameShape(QFrame::NoFrame);
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    // Without a focus policy, FocusFirstControl passes the box over.
    box->setFocusPolicy(Qt::NoFocus);
    box->viewport()->setAutoFillBackground(false);
    box->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return box;
}

void HideCaret(QTextBrowser* box) {
    if (box != nullptr) {
        box->setCursorWidth(0);
    }
}

// The support link: rich text whose links are activated by click or by Enter when focused.
QLabel* MakeLink() {
    auto* link = new QLabel;
    link->setTextFormat(Qt::RichText);
    link->setWordWrap(true);
    link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this on, Qt would open the address itself and not emit linkActivated, which ConnectLink
    // relies on.
    link->setOpenExternalLinks(false);
    // Lets FocusFirstControl find the link, so that Enter works without a click first.
    link->setFocusPolicy(Qt::TabFocus);
    return link;
}

QColor ButtonFace(QWidget* widget) {
    return widget->palette().color(QPalette::Button);
}

// Opens the address of an activated support link if a service for it is set. The 1 is returned in
// every case and travels back through the event to SendNotify.
int OpenClickedLink(int controlId, const NotifyHeader& header) {
    if (controlId == ControlId::SupportLink &&
        (header.code == NotifyCode::Click || header.code == NotifyCode::Return) &&
        Services().openUrl) {
        Services().openUrl(header.link.toStdString());
    }
    return 1;
}

void ConnectLink(QLabel* link, const std::function<void(const QString&)>& notify) {
    // The label is also the context object, so the connection ends when the label is deleted.
    QObject::connect(link, &QLabel::linkActivated, link, notify);
}

}  // namespace

// ---- A host runs ----

HostIsRunningView::HostIsRunningView(QWidget* parent, MessageLoopLists& lists,
                                     setup::InstallModel& model)
    : model_(model), lists_(lists) {
    runningText_ = true;
    CreatePage(parent, 316, 184);
    // Calls OnCreate through the event. That reaches this class's version because its members are
    // built and its constructor body is running; from a base class constructor it would not.
    FinishPage();
}

QTextBrowser* HostIsRunningView::TextBox() const {
    return ControlAs<QTextBrowser>(ControlId::HostRunningText);
}

int HostIsRunningView::OnCreate() {
    QTextBrowser* box = MakeTextBox();
    AddControl(box, ControlId::HostRunningText);
    box->show();
    LoadRtfResource(box, "HOST_RUNNING_TEXT", "TYPE_RTF");
    HideCaret(box);
    box->resize(box->width(), 225);
    AddAnchor(ControlId::HostRunningText, TopAnchor(7, 7, 55));
    return 1;
}

void HostIsRunningView::Show() {
    const setup::RunningHosts running = setup::ListRunningHosts(model_);
    // With nothing running any more there is no name; the next tick shows the ready text.
    const std::string name = running.entries.empty()
                                 ? std::string()
                                 : running.entries.front()->GetInfo(setup::InfoKey::Family);
    QTextBrowser* box = TextBox();
    // Loaded afresh on each Show, because an earlier replacement has removed the placeholder and a
    // different host may be running now.
    LoadRtfResource(box, "HOST_RUNNING_TEXT", "TYPE_RTF");
    ReplaceRichEditText(QStringLiteral("%HOSTNAME%"), FromUtf8(name), box);
    // Tells Tick which of the two texts is on the page. It is set even when the list was empty, so
    // the first tick sees a difference and switches to the ready text.
    runningText_ = true;
    // The timer events go to the page window, which hands them to HandleMessage; from there they
    // reach OnOtherMessage and Tick.
    timer_.start(kHostCheckMilliseconds, GetWindow());
    GetWindow()->show();
    FocusFirstControl();
}

void HostIsRunningView::Hide() {
    timer_.stop();
    GetWindow()->hide();
}

int HostIsRunningView::OnNotify(QWidget*, int controlId, const NotifyHeader&) {
    if (controlId == ControlId::HostRunningText) {
        HideCaret(TextBox());
    }
    return 0;
}

int HostIsRunningView::OnOtherMessage(QWidget*, QEvent* event) {
    if (event->type() == QEvent::Timer) {
        Tick();
    }
    return 0;
}

// Looks for running hosts again and changes the text only when the answer differs from what is
// shown. For example, a host closed after Show brings the ready text at the next tick, further
// ticks leave it alone, and a host started again brings back the first text with its name.
void HostIsRunningView::Tick() {
    const setup::RunningHosts running = setup::ListRunningHosts(model_);
    QTextBrowser* box = TextBox();
    if (running.entries.empty() && runningText_) {
        LoadRtfResource(box, "READY_TO_PROCEED_TEXT", "TYPE_RTF");
        ReplaceRichEditText(QStringLiteral("%PRODUCTNAME%"),
                            FromUtf8(setup::SetupNames().productName), box);
        // Sent once for each change to the ready text, not at every tick and not on the way back.
        model_.NotifyEvent(1);
        runningText_ = false;
        HideCaret(box);
    } else if (!running.entries.empty() && !runningText_) {
        LoadRtfResource(box, "HOST_RUNNING_TEXT", "TYPE_RTF");
        ReplaceRichEditText(QStringLiteral("%HOSTNAME%"),
                            FromUtf8(running.entries.front()->GetInfo(setup::InfoKey::Family)),
                            box);
        HideCaret(box);
        runningText_ = true;
    }
    // Starting a running QBasicTimer restarts it, so the next 750 milliseconds count from the end
    // of this check. A page hidden in the meantime doesn't get back the timer that Hide stopped.
    if (GetWindow()->isVisible()) {
        timer_.start(kHostCheckMilliseconds, GetWindow());
    }
    // This only queues a repaint; the pump below then handles the events that are waiting.
    GetWindow()->update();
    PumpPendingMessages(lists_);
}

// ---- Copying ----

ProgressView::ProgressView(setup::InstallModel& model, QWidget* parent, MessageLoopLists& lists)
    : model_(model), context_(&model), lists_(lists) {
    CreatePage(parent, 350, 250);
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    AddControl(bar, ControlId::ProgressBar);
    PlaceInDialogUnits(bar, 7, 127, 336, 14);
    auto* status = new QLabel;
    status->setTextFormat(Qt::PlainText);
    AddControl(status, ControlId::StatusLine);
    PlaceInDialogUnits(status, 7, 74, 336, 8);
    // Eight dialog units can be less than the font needs, so the line is made at least as high as
    // its size hint.
    status->resize(status->width(), std::max(status->height(), status->sizeHint().height()));
    FinishPage();
}

int ProgressView::OnCreate() {
    AddAnchor(ControlId::StatusLine, TopAnchor(7, 7, 55));
    AddAnchor(ControlId::ProgressBar, TopAnchor(7, 20, 80));
    return 1;
}

// Runs the whole installation before it returns. The GUI thread is busy all that time, so events
// are handled only where the code pumps them. Showing the page again after a finished run only
// displays it.
void ProgressView::Show() {
    GetWindow()->show();
    FocusFirstControl();
    if (model_.InstallFinished()) {
        return;  // nothing is installed twice
    }
    // Paints at once; a queued update would have to wait for the next pump.
    GetWindow()->repaint();
    context_.hosts = model_.GetChosenHosts();
    // The context lives as long as the page: a second run starts afresh.
    context_.stopFlag = false;
    context_.progressPosition = 0;
    doneReported_ = false;
    // Comes after the chosen hosts are set and before progressTotal is read for the range of the
    // bar.
    setup::CountInstallUnits(context_);
    // A negative total is raised to 0. Qt shows a range of 0 to 0 as a busy indicator without a
    // percentage.
    ControlAs<QProgressBar>(ControlId::ProgressBar)
        ->setRange(0, std::max(context_.progressTotal, 0));
    PumpPendingMessages(lists_);
    if (Services().runInstall) {
        Services().runInstall(context_, *this);
    }
    // A run that ended without its done event (a failed runtime check, a stop before the hosts)
    // still leaves the page: to the error page, which the user can leave.
    if (!doneReported_) {
        // Also reached when no runInstall service is set. With this flag, NextPageState leads from
        // Progress to Error, not to Complete.
        model_.installFailed = true;
        model_.SetInstallFinished(true);
    }
}

void ProgressView::ProgressEvent(int code) {
    // The current item is the status text for codes that set no other text below.
    QString text = FromUtf8(context_.currentItem);
    const int position = context_.progressPosition;
    if (code == setup::kEventRunDone) {
        text = QStringLiteral("done");
        doneReported_ = true;
        model_.SetInstallFinished(true);
    } else if (code == setup::kEventFailed) {
        QString line = Text(234);
        line.replace(QStringLiteral("%s"), FromUtf8(context_.currentItem));
        // Cut after the name is filled in, so a very long item name can't push the line past 1023
        // characters. The archive's error text and the question are added afterwards and keep
        // their full length.
        line.truncate(1023);
        const QString message = line + QLatin1Char('\n') + FromUtf8(context_.archiveErrorText) +
                                QLatin1Char('\n') + Text(259);
        // Written before the box opens, so the message is in the output even when no message box
        // service is set.
        platform::DebugOutput("message box: " + Text(231).toStdString() + ": " +
                              message.toStdString());
        const QMessageBox::StandardButton answer =
            Services().messageBox
                ? Services().messageBox(Parent(), Text(231), message, QMessageBox::Critical,
                                        QMessageBox::Yes | QMessageBox::No)
                : QMessageBox::No;
        // Set for both answers: Yes lets the run continue with the other items, but it still
        // counts as failed.
        model_.installFailed = true;
        if (answer != QMessageBox::Yes) {
            context_.stopFlag = true;
        }
    } else if (code == setup::kEventStepText) {
        text = FromUtf8(context_.stepText);
        QWidget* main = Parent();
        // Brings the main window to the front for a new step, but leaves it alone if the user has
        // minimized it.
        if (main != nullptr && !main->isMinimized()) {
            main->raise();
            main->activateWindow();
        }
    }
    ControlAs<QLabel>(ControlId::StatusLine)->setText(text);
    ControlAs<QProgressBar>(ControlId::ProgressBar)->setValue(position);
    // The quit request can be posted during this pump, so the check of quitPosted has to come
    // after it.
    PumpPendingMessages(lists_);
    // A closed window ends the program: the run stops at its next check and writes its logs.
    if (lists_.quitPosted) {
        context_.stopFlag = true;
    }
}

// ---- Complete ----

RegisterView::RegisterView(QWidget* parent, setup::InstallModel& /*model*/) {
    CreatePage(parent, 316, 184);
    QTextBrowser* box = MakeTextBox();
    AddControl(box, ControlId::RegisterText);
    PlaceInDialogUnits(box, 135, 48, 81, 42);
    auto* help = new QCheckBox;
    AddControl(help, ControlId::ShowHelpBox);
    PlaceInDialogUnits(help, 221, 132, 39, 10);
    FinishPage();
}

int RegisterView::OnCreate() {
    auto* box = ControlAs<QTextBrowser>(ControlId::RegisterText);
    // The image is not passed to AddControl: its constructor already gives it the page as parent
    // and the object name by which the anchor below finds it.
    image_.reset(CreatePngControl("TYPE_PNG_IMAGE", "INSTALL_COMPLETE", GetWindow(),
                                  ButtonFace(GetWindow())));
    LoadRtfResource(box, "REGISTER_TEXT", "TYPE_RTF");
    auto* help = ControlAs<QCheckBox>(ControlId::ShowHelpBox);
    help->setText(Text(276));
    image_->GetWindow()->resize(200, 200);
    box->resize(box->width(), 75);
    // As wide as the text needs in every language.
    help->resize(std::max(110, help->sizeHint().width()), 24);
    AddAnchor(ControlId::RegisterText, TopAnchor(7, 7, 200));
    AddAnchor(kPngControlId, TopCentred(0));
    AddAnchor(ControlId::ShowHelpBox, TopCentred(275));
    // setChecked doesn't emit clicked, so filling in the stored choice doesn't run
    // OnControlCommand and write it back.
    help->setChecked(setup::ReadShowSupportUrl());
    return 1;
}

int RegisterView::OnControlCommand(QObject* control, int id, int) {
    if (id == ControlId::ShowHelpBox) {
        auto* box = qobject_cast<QCheckBox*>(control);
        // Saved at every click, so the choice is kept however the page is left.
        setup::WriteShowSupportUrl(box != nullptr && box->isChecked());
    }
    return 0;
}

int RegisterView::OnNotify(QWidget*, int controlId, const NotifyHeader&) {
    if (controlId == ControlId::RegisterText) {
        HideCaret(ControlAs<QTextBrowser>(ControlId::RegisterText));
    }
    return 0;
}

// ---- Error ----

// The support text is as wide as the page and at least 50 pixels high, higher when its words
// need more lines (the Japanese texts take four).
static void FitSupportLink(QLabel* link, int width) {
    // A text that needs 64 pixels gets 64; one that needs 30 still gets 50.
    link->resize(width, std::max(50, link->heightForWidth(width)));
}

void SupportLinkView::CreateSupportLinkPage(QWidget* parent) {
    CreatePage(parent, 316, 184);
    QLabel* link = MakeLink();
    AddControl(link, ControlId::SupportLink);
    PlaceInDialogUnits(link, 48, 135, 115, 14);
    // Capturing the view is possible because the label belongs to the page, which is deleted with
    // the view at the latest. The notification comes back through the page window to the OnNotify
    // of the actual page.
    ConnectLink(link, [this](const QString& address) {
        NotifyHeader header;
        header.code = NotifyCode::Click;
        header.link = address;
        SendNotify(ControlId::SupportLink, header);
    });
}

ErrorView::ErrorView(QWidget* parent, setup::InstallModel& /*model*/) {
    CreateSupportLinkPage(parent);
    FinishPage();
}

int ErrorView::OnCreate() {
    // The image is a child of the page but owned by this pointer. As a member it is destroyed
    // before the base class deletes the page, and so takes its widget out first.
    image_.reset(
        CreatePngControl("TYPE_PNG_IMAGE", "INSTALL_ERROR", GetWindow(), ButtonFace(GetWindow())));
    image_->GetWindow()->resize(200, 200);
    auto* link = ControlAs<QLabel>(ControlId::SupportLink);
    link->setText(Text(260));
    // The text has to be set before this, since the height is worked out from it.
    FitSupportLink(link, GetWindow()->width());
    AddAnchor(ControlId::SupportLink, TopAnchor(7, 7, 210));
    AddAnchor(kPngControlId, TopCentred(0));
    return 1;
}

int ErrorView::OnNotify(QWidget*, int controlId, const NotifyHeader& header) {
    return OpenClickedLink(controlId, header);
}

// ---- Not an administrator ----

NotAdminView::NotAdminView(QWidget* parent) {
    CreateSupportLinkPage(parent);
    FinishPage();
}

int NotAdminView::OnCreate() {
    auto* link = ControlAs<QLabel>(ControlId::SupportLink);
    link->setText(Text(261));
    FitSupportLink(link, GetWindow()->width());
    AddAnchor(ControlId::SupportLink, TopAnchor(7, 7, 150));
    return 1;
}

int NotAdminView::OnNotify(QWidget*, int controlId, const NotifyHeader& header) {
    return OpenClickedLink(controlId, header);
}

}  // namespace installer
