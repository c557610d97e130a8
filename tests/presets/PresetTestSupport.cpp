#include "PresetTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>

#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "presets/EditSettingsDlg.h"

namespace {

class PresetEnvironment : public testing::Environment {
public:
    // The settings paths are redirected before the application exists, so nothing reads or writes
    // the real user's preferences.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_preferences.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_preferences.path());
        // QApplication keeps a reference to argc and uses argv for its whole life, so these must
        // outlive SetUp.
        static int argc = 1;
        static char name[] = "test_presets";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
        QCoreApplication::setApplicationName(QStringLiteral("Emulsor 5"));
        CreateFilter(0);  // registers the parameters
    }
    // Destroys the application here rather than during static destruction, and while its
    // preferences folder still exists.
    void TearDown() override { m_app.reset(); }

private:
    QTemporaryDir m_preferences;
    std::unique_ptr<QApplication> m_app;
};

// Registered during static initialisation, before the tests run; googletest takes ownership, so it
// must not be deleted here.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new PresetEnvironment);

}  // namespace

// The old EMULSOR_DATA_DIR is saved in the initialiser list, before the body overwrites it. Both
// variables must be set before the context is created. Only the factory folder is made, as some
// tests need the user tree to be absent.
PresetTrees::PresetTrees(bool staged) : m_staged(staged), m_savedData(qgetenv("EMULSOR_DATA_DIR")) {
    // In Qt's test mode XDG_DATA_HOME would be ignored in favour of a fixed test folder.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("EMULSOR_DATA_DIR",
            staged ? QByteArray(EMULSOR_BINARY_DIR "/share") : m_data.path().toUtf8());
    qputenv("XDG_DATA_HOME", m_user.path().toUtf8());
    if (!staged) {
        QDir().mkpath(Factory());
    }
    m_context = CreateGeneralFilter(&host, 0);
}

// The context goes first, while the variables still name this object's folders.
PresetTrees::~PresetTrees() {
    DestroyGeneralFilter(m_context);
    qputenv("EMULSOR_DATA_DIR", m_savedData);
    qunsetenv("XDG_DATA_HOME");
}

QString PresetTrees::Factory() const {
    return (m_staged ? QStringLiteral(EMULSOR_BINARY_DIR "/share") : m_data.path()) +
           QStringLiteral("/Velmora/Emulsor 5/Emulsor");
}

QString PresetTrees::User() const {
    return m_user.path() + QStringLiteral("/Velmora/Emulsor 5/Emulsor");
}

// Returns void because ASSERT_TRUE needs it; a failed save is reported, but the calling test
// carries on.
void WriteSetting(const QString& path, const QString& name, const QString& category,
                  const QString& description, int density) {
    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::SEls, QVariantMap{{"en-us", name}});
    set.insert(Key::SElc, QVariantMap{{"en-us", category}});
    set.insert(Key::SEld, QVariantMap{{"en-us", description}});
    set.insert(Key::FiMO, Code::m7cf);
    set.insert(Key::CFfd, density);
    ASSERT_TRUE(SaveSettingFile(path, set, QStringLiteral("Emulsor"))) << path.toStdString();
}

// The condition is tested before the clock, so one that already holds returns without handling
// events. Otherwise timers and queued signals are delivered in slices of up to 10 ms until about
// two seconds have passed.
bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 2000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The logs of removals and selections survive a clear.
void RecordingScene::Clear() {
    ++clears;
    order.clear();
    items.clear();
}

// Adding a known key keeps its place in the order but replaces the item, dropping data set on it
// earlier.
void RecordingScene::AddSetting(const QString& key, const QString& category, const QString& name,
                                const QString& tooltip) {
    if (!order.contains(key)) {
        order.append(key);
    }
    items[key] = Item{category, name, tooltip, {}};
}

void RecordingScene::RemoveSetting(const QString& key, bool /*selectNext*/) {
    removed.append(key);
    order.removeAll(key);
    items.remove(key);
}

// An unknown key gets an item here without entering the order, so the two can differ.
void RecordingScene::SetSettingData(const QString& key, const QString& dataKey,
                                    const QVariant& value) {
    items[key].data[dataKey] = value;
}

void RecordingScene::SelectByKey(const QString& key) {
    selections.append(key);
    selected = key;
}

// Scripted answers are used up first in, first out. Once they run out, the request's default
// button is returned, or OK if it has none.
int ScriptedPrompt::Ask(const Request& request) {
    asked.push_back(request);
    if (answers.empty()) {
        return request.defaultButton != kNoButton ? request.defaultButton : kOk;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

QStringList ScriptedPrompt::Texts() const {
    QStringList texts;
    for (const Request& request : asked) {
        texts.append(request.text);
    }
    return texts;
}

namespace {

ScriptedPrompt& InstallScripted() {
    auto prompt = std::make_unique<ScriptedPrompt>();
    // Taken before the move; the object stays at the same address when its ownership passes to
    // SetPrompt.
    ScriptedPrompt& ref = *prompt;
    SetPrompt(std::move(prompt));
    return ref;
}

}  // namespace

PromptScope::PromptScope() : prompt(InstallScripted()) {}

PromptScope::~PromptScope() {
    SetPrompt(nullptr);
}

// Call this before opening the dialog: a modal dialog blocks its caller, and the timer then fires
// inside the dialog's own event loop. If no such dialog appears, the timer keeps polling and acts
// on a later one.
void OnNextDialog(std::function<void(EditSettingsDlg&)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = qobject_cast<EditSettingsDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // Stopped before acting, since the action may run events and would otherwise be entered a
        // second time.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

void AnswerDialog(const QString& name, const QString& category, const QString& description) {
    OnNextDialog([name, category, description](EditSettingsDlg& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(name);
        auto* box = dialog.findChild<QComboBox*>(QStringLiteral("categoryBox"));
        const int index = box->findText(category);
        // An empty or unlisted category goes through the new-category field.
        if (index >= 0 && !category.isEmpty()) {
            dialog.findChild<QRadioButton*>(QStringLiteral("existingButton"))->setChecked(true);
            box->setCurrentIndex(index);
        } else {
            dialog.findChild<QRadioButton*>(QStringLiteral("newButton"))->setChecked(true);
            dialog.findChild<QLineEdit*>(QStringLiteral("newCategoryEdit"))->setText(category);
        }
        // A null description leaves the dialog's text alone, while an empty one clears it.
        if (!description.isNull()) {
            dialog.findChild<QTextEdit*>(QStringLiteral("descriptionEdit"))
                ->setPlainText(description);
        }
        // Clicked last, once the fields are filled.
        dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
}
