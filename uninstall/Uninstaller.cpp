/*
 * Runs one uninstall as a fixed sequence: rights test, yes/no question, removal, closing box. One
 * request object serves all the boxes, so each stage overwrites the text, icon and buttons left by
 * the stage before it.
 */
#include "uninstall/Uninstaller.h"

#include "setup/InstallSteps.h"
#include "setup/SetupHelpers.h"
#include "setup/TextHelpers.h"
#include "setup/UninstallSteps.h"

namespace setup {

namespace {

constexpr int kTextNotAdministrator = 302;
constexpr int kTextConfirm = 303;
constexpr int kTextComplete = 304;
constexpr int kTextCaption = 305;

QString Text(int id) {
    return QString::fromStdString(LoadResourceString(id));
}

}  // namespace

// Only the first argument counts. "Foo 2" comes back unchanged, while "a/b" holds a separator and
// gives kProductName.
std::string UninstallProductName(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) {
        const std::string& name = arguments.front();
        if (!name.empty() && name != "." && name != ".." &&
            name.find_first_of("\\/:") == std::string::npos) {
            return name;
        }
    }
    return kProductName;
}

int UninstallerMain(const std::vector<std::string>& arguments, UserPrompt& prompt,
                    const std::function<bool()>& isUserAdmin, const std::string& logPath) {
    UserPrompt::Request box;
    box.title = Text(kTextCaption);
    const std::string product = UninstallProductName(arguments);
    // Tested before the question, so a user without rights is not asked about a removal that would
    // not start.
    if (!isUserAdmin()) {
        box.text = Text(kTextNotAdministrator);
        box.icon = UserPrompt::Icon::kCritical;
        box.buttons = UserPrompt::kOk;
        prompt.Ask(box);
        return kExitNotAuthenticated;
    }
    box.text =
        QString::fromStdString(ReplaceAll(LoadResourceString(kTextConfirm), "%PRODUCT%", product));
    box.icon = UserPrompt::Icon::kQuestion;
    box.buttons = UserPrompt::kYes | UserPrompt::kNo;
    // A run that can't show the question (no screen) removes nothing.
    box.defaultButton = UserPrompt::kNo;
    // Any answer but kYes counts as a refusal, which exits with 0 just as a finished removal does.
    if (prompt.Ask(box) != UserPrompt::kYes) {
        return 0;
    }
    UninstallProduct(product, logPath);
    box.text = Text(kTextComplete);
    box.icon = UserPrompt::Icon::kInformation;
    box.buttons = UserPrompt::kOk;
    // Clears the No default left from the question, since this box offers only OK.
    box.defaultButton = UserPrompt::kNoButton;
    prompt.Ask(box);
    return 0;
}

}  // namespace setup
