#pragma once
// Shared set-up of the catalogue tests: a widget application on the offscreen
// platform, preferences in a temporary folder, the user-interface language
// "en-us", and per test:
//   - PresetTrees: the all-users data folder (factory tree) and the XDG data
//     home (user tree) in temporary folders, or the factory tree the build
//     staged, with a filter context over a fake image source;
//   - RecordingScene: a browser scene that keeps what it was told;
//   - ScriptedPrompt: answers boxes from a queue and records them;
//   - OnNextDialog: acts on the next modal properties dialog.

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>

#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "presets/ISettingsScene.h"
#include "system/UserPrompt.h"

class EditSettingsDlg;

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class PresetTrees {
public:
    // staged: the factory tree is the one the build staged; otherwise empty.
    explicit PresetTrees(bool staged = false);
    ~PresetTrees();
    PresetTrees(const PresetTrees&) = delete;
    PresetTrees& operator=(const PresetTrees&) = delete;

    // ".../Velmora/Emulsor 5/Emulsor" of each tree.
    QString Factory() const;
    QString User() const;

    GeneralFilter& Context() const { return *GeneralFilter::Instance(); }
    FakeHostAdapter host;

private:
    QTemporaryDir m_data;
    QTemporaryDir m_user;
    bool m_staged;
    QByteArray m_savedData;
    IGeneralFilter* m_context = nullptr;
};

// Writes a colour-film setting file with these texts (creating folders).
void WriteSetting(const QString& path, const QString& name, const QString& category,
                  const QString& description = QString(), int density = 50);

// Runs the event loop until the condition holds (true) or two seconds pass.
bool WaitUntil(const std::function<bool()>& condition);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

class RecordingScene : public ISettingsScene {
public:
    struct Item {
        QString category, name, tooltip;
        QMap<QString, QVariant> data;
    };
    QStringList order;  // display order: insertion order
    QMap<QString, Item> items;
    QStringList removed;
    QStringList refreshed;
    QStringList selections;
    QString selected;
    int clears = 0, alls = 0, users = 0;

    void Clear() override;
    void AddSetting(const QString& key, const QString& category, const QString& name,
                    const QString& tooltip) override;
    void RemoveSetting(const QString& key, bool selectNext) override;
    void SetSettingData(const QString& key, const QString& dataKey, const QVariant& value) override;
    void RefreshThumbnail(const QString& key) override { refreshed.append(key); }
    QStringList OrderedKeys() const override { return order; }
    void SelectByKey(const QString& key) override;
    QString SelectedKey() const override { return selected; }
    void showAll() override { ++alls; }
    void showUser() override { ++users; }
};

class ScriptedPrompt : public UserPrompt {
public:
    std::deque<int> answers;  // the default button when empty
    std::vector<Request> asked;
    int Ask(const Request& request) override;
    QStringList Texts() const;
};

// Installs a ScriptedPrompt for the lifetime of the object.
class PromptScope {
public:
    PromptScope();
    ~PromptScope();
    ScriptedPrompt& prompt;
};

// The next properties dialog shown runs `act` (which may fill its fields and
// press OK or Cancel); nothing else is done to it.
void OnNextDialog(std::function<void(EditSettingsDlg&)> act);
// Fills in name, category ("New" when not an existing one) and description,
// and presses OK.
void AnswerDialog(const QString& name, const QString& category,
                  const QString& description = QString());
