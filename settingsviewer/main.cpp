// quillary: the settings viewer that ".f1s" files open with. It shows the setting's name,
// category and description in one box (through the message-box prompt, so a run without a
// screen writes them to standard error). Exit status 0 when the file was shown, 1 when it is
// no readable setting, 2 without a file, 3 without a display.

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <memory>

#include "app/BaseGraphicsApplication.h"
#include "app/MessageBoxPrompt.h"
#include "model/SettingFile.h"
#include "settingsviewer/ViewerTexts.h"
#include "setup/EmbeddedResources.h"
#include "setup/InstallSteps.h"
#include "setup/SetupHelpers.h"
#include "setup/StringTable.h"
#include "setup/TextHelpers.h"
#include "system/DisplayCheck.h"
#include "system/UserPrompt.h"

namespace {

QString Text(int id) {
    return QString::fromStdString(setup::LoadResourceString(id));
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display the windowing system would abort the process with its own text.
    if (ReportMissingDisplay("quillary")) {
        return 3;
    }
    QApplication application(argc, argv);
    BaseGraphicsApplication::ApplyProductLook(application);
    SetPrompt(std::make_unique<MessageBoxPrompt>());
    // The boxes' own buttons in the user's language, from the installed translations.
    QTranslator framework;
    if (setup::UserResourceLanguage() == setup::kLanguageJapanese &&
        framework.load(QString::fromStdString(setup::ProductDataFolder() + "/qt_ja.qm"))) {
        application.installTranslator(&framework);
    }
    const QString title = Text(setup::kTextSettingFileTitle);
    if (argc < 2) {
        ShowPromptMessage(UserPrompt::Icon::kInformation, title, Text(setup::kTextViewerUsage));
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QString name;
    QString category;
    QString description;
    if (!ReadSettingInfo(path, QString(), name, category, description)) {
        const std::string text = setup::ReplaceAll(
            setup::LoadResourceString(setup::kTextNotASetting), "%s", path.toStdString());
        ShowPromptMessage(UserPrompt::Icon::kCritical, title, QString::fromStdString(text));
        return 1;
    }
    const QString text = Text(setup::kTextSettingName) + QStringLiteral(": ") + name +
                         QLatin1Char('\n') + Text(setup::kTextSettingCategory) +
                         QStringLiteral(": ") + category + QLatin1Char('\n') +
                         Text(setup::kTextSettingDescription) + QStringLiteral(": ") + description;
    ShowPromptMessage(UserPrompt::Icon::kInformation, title, text);
    return 0;
}
