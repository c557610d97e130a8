#pragma once
// The five pages that report rather than ask: a host still running (page state 12), the copying
// page that runs the installation inside its Show (5), the completion page (6), the error page
// (9) and the page for a user who may not write the machine-wide folders (10).

#include <QBasicTimer>
#include <memory>

#include "installer/MessageLoop.h"
#include "installer/PngControl.h"
#include "installer/SubView.h"
#include "setup/InstallContext.h"
#include "setup/InstallModel.h"

class QTextBrowser;

namespace installer {

namespace ControlId {
inline constexpr int ProgressBar = 1006;
inline constexpr int StatusLine = 1007;
inline constexpr int RegisterText = 1023;
inline constexpr int SupportLink = 1024;
inline constexpr int ShowHelpBox = 1029;
inline constexpr int HostRunningText = FourCharCode("rehr");
}  // namespace ControlId

inline constexpr int kHostCheckMilliseconds = 750;

class HostIsRunningView : public SubViewImpl {
public:
    HostIsRunningView(QWidget* parent, MessageLoopLists& lists, setup::InstallModel& model);
    int OnCreate() override;
    void Show() override;
    void Hide() override;
    int OnNotify(QWidget* window, int controlId, const NotifyHeader& header) override;
    int OnOtherMessage(QWidget* window, QEvent* event) override;

private:
    void Tick();
    QTextBrowser* TextBox() const;

    setup::InstallModel& model_;
    MessageLoopLists& lists_;
    bool runningText_ = true;
    QBasicTimer timer_;
};

class ProgressView : public SubViewImpl, public setup::IInstallProgressEventSink {
public:
    ProgressView(setup::InstallModel& model, QWidget* parent, MessageLoopLists& lists);
    int OnCreate() override;
    void Show() override;
    void ProgressEvent(int code) override;

private:
    setup::InstallModel& model_;
    setup::InstallContext context_;
    MessageLoopLists& lists_;
    bool doneReported_ = false;
};

class RegisterView : public SubViewImpl {
public:
    RegisterView(QWidget* parent, setup::InstallModel& model);
    int OnCreate() override;
    int OnControlCommand(QObject* control, int id, int code) override;
    int OnNotify(QWidget* window, int controlId, const NotifyHeader& header) override;

private:
    std::unique_ptr<PngControl> image_;
};

// A page that shows a text with the support link (the error and not-administrator pages).
class SupportLinkView : public SubViewImpl {
protected:
    // Creates the page with its support link control; the page then calls FinishPage.
    void CreateSupportLinkPage(QWidget* parent);
};

class ErrorView : public SupportLinkView {
public:
    ErrorView(QWidget* parent, setup::InstallModel& model);
    int OnCreate() override;
    int OnNotify(QWidget* window, int controlId, const NotifyHeader& header) override;

private:
    std::unique_ptr<PngControl> image_;
};

class NotAdminView : public SupportLinkView {
public:
    explicit NotAdminView(QWidget* parent);
    int OnCreate() override;
    int OnNotify(QWidget* window, int controlId, const NotifyHeader& header) override;
};

}  // namespace installer
