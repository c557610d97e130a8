#pragma once
// GeneralFilter: the one filter context of the process. It owns the filter
// (an EmulsorFilter) and the current parameter set (the setting being
// edited), refers to the image source without owning it, and is reachable
// from everywhere through GeneralFilter::Instance(). IGeneralFilter is the
// setting-level interface other subsystems are handed.
//
// Lifetime: CreateGeneralFilter makes it after the image source and before
// any window or further filter; DestroyGeneralFilter (or deleting it) ends
// it. While it lives, VLColor converts through the image source's
// ConvertColor and the default setting names follow the current set's filter
// mode; both hooks are restored when it goes.
//
// Settings by name: a category and a name arrive from outside (plug-in
// messages, recorded actions, the command line), so the file name made of
// them is escaped as the preset catalogue writes it and a path that would
// leave its settings folder is refused. A missing settings folder reads
// nothing.
//
// Results are VLResult codes: 0, or -1 when a setting file cannot be read
// (then the current parameters are unchanged). GUI thread only; render tasks
// work on copies of the current set.

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

#include "imaging/core/VLResult.h"
#include "model/Filter.h"
#include "model/IHostAdapter.h"
#include "model/ParameterSet.h"
#include "model/VLColor.h"

class IGeneralFilter {
public:
    // The current parameters become the set (see ApplyHostParameters); on
    // success newSettingLoaded() follows.
    virtual VLResult ApplySetting(const ParameterSet& set) = 0;

    // Reads <folder>/<FilterName>/<category>__<trimmed name>.f1s (the trimmed
    // name alone when the category is empty) from the factory or user
    // settings folder and applies it; no signal.
    virtual VLResult LoadSettingByName(bool factory, const QString& category,
                                       const QString& name) = 0;

    // `set` becomes the current parameters that belong to a setting of their
    // filter mode (never SEna or SEca). Always 0.
    virtual VLResult GetParameters(ParameterSet& set) = 0;

    // Parses a setting's string form into `set`; the current set is not
    // touched. Always 0, whatever the parse gave.
    virtual VLResult LoadSettingFromString(ParameterSet& set, const QString& text) = 0;

    // The translated short product name.
    virtual QString LocalizedProductName() = 0;
    // The filter's product key.
    virtual QString ProductKey() = 0;
    // The title of the current setting ("Emulsor 5 - Neutral").
    virtual QString TitleText() = 0;

    // The absolute settings roots (…/Velmora/Emulsor 5); empty when missing.
    // The user folder is created when it can be.
    virtual QString FactorySettingsFolder() = 0;
    virtual QString UserSettingsFolder() = 0;

    // Filter::NewLayerKind for the current filter mode (3 for this product).
    virtual int NewLayerKind() = 0;

protected:
    // Deleted through DestroyGeneralFilter, never through this interface.
    ~IGeneralFilter() = default;
};

#define IGeneralFilter_iid "IGeneralFilter"
Q_DECLARE_INTERFACE(IGeneralFilter, IGeneralFilter_iid)

class GeneralFilter : public QObject, public IGeneralFilter {
    Q_OBJECT
    Q_INTERFACES(IGeneralFilter)

public:
    ~GeneralFilter() override;

    // The process's filter context; null before creation and after
    // destruction.
    static GeneralFilter* Instance();
    // How often Instance() found a context while called from a thread other
    // than the context's own: renders keep this at zero (tests read it).
    static int ForeignThreadCalls();
    static void ResetForeignThreadCalls();

    // The current setting, changed in place by the window and the controls.
    ParameterSet& CurrentParameters() { return m_currentParameters; }
    std::shared_ptr<Filter> GetFilter() const { return m_filter; }
    IHostAdapter* HostAdapter() const { return m_hostAdapter; }

    // Stores every entry of the set into the current parameters (entries the
    // set lacks keep their values); the caller's set is not changed.
    // - A set of exactly SEca, SEus, SEna and one more key names a stored
    //   setting: the user (SEus true) or factory file of that category and
    //   name is read on top of it first; -1 when it cannot be read.
    // - A text under a locale-map key is the map written flat: triples of
    //   name, type name and value joined by " -=- ".
    // - SEna, SEca, SEmo and SEus also go to the filter's setting identity.
    virtual VLResult ApplyHostParameters(const ParameterSet& set);

    // The size a render of the image source's document produces.
    virtual QSize OutputSize();

    VLResult ApplySetting(const ParameterSet& set) override;
    VLResult LoadSettingByName(bool factory, const QString& category, const QString& name) override;
    VLResult GetParameters(ParameterSet& set) override;
    VLResult LoadSettingFromString(ParameterSet& set, const QString& text) override;
    QString LocalizedProductName() override;
    QString ProductKey() override;
    QString TitleText() override;
    QString FactorySettingsFolder() override;
    QString UserSettingsFolder() override;
    int NewLayerKind() override;

signals:
    void newSettingLoaded();

private:
    friend IGeneralFilter* CreateGeneralFilter(IHostAdapter* hostAdapter, int kind);

    explicit GeneralFilter(IHostAdapter* hostAdapter);

    // Reads the setting file at folder/relativePath into `set`; false when
    // the path leaves the folder or the file cannot be read.
    bool ReadSettingInside(const QString& folder, const QString& relativePath,
                           ParameterSet& set) const;

    std::shared_ptr<Filter> m_filter;
    ParameterSet m_currentParameters;
    IHostAdapter* m_hostAdapter = nullptr;

    // The colour conversion installed before this context, restored when it
    // goes.
    VLColor::ColorConverter m_previousConverter = nullptr;
};

// Makes the filter context over the image source (not owned) with a filter of
// the kind (0). Null when anything fails; the previous instance and colour
// conversion then stay as they were.
IGeneralFilter* CreateGeneralFilter(IHostAdapter* hostAdapter, int kind);

// A map-typed value written flat: consecutive triples of entry name, type name
// and value text joined by " -=- "; a trailing rest of one or two parts is
// ignored, a later entry of the same name replaces an earlier one, and a value
// whose type name is unknown stays text.
QVariantMap ParseFlatMap(const QString& text);

// Deletes the GeneralFilter behind the interface; null does nothing.
void DestroyGeneralFilter(IGeneralFilter* filter);

// VLColor's conversion while a filter context lives: forwards to the image
// source's ConvertColor. Without a context or image source the target is left
// as it was.
void HostColorConvert(int sourceMode, const std::int16_t* source, int targetMode,
                      std::int16_t* target);

// The file name a setting of that category and name has below its filter's folder, as the
// preset catalogue writes it ("<category>__<name>.f1s", file-safe).
QString SettingFileName(const QString& category, const QString& name);

// The string form of a setting (SettingFile.h), written for the filter of the
// filter context (an empty filter name when there is no context).
bool SettingToXmlString(const ParameterSet& set, QString& text);
