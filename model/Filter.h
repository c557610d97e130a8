#pragma once
// Filter: the abstract filter object of a product. It defines the product's
// parameters in the ParameterRegistry, holds the identity of the setting being
// shown (name, category, modified and user flags in its metadata set), and
// answers what the window, the preview, the host link and the preset
// catalogue ask about the product. EmulsorFilter is the one concrete filter.
//
// Filters are made by CreateFilter (FilterFactory.h); every creation runs DefineParameters again
// (the registry's content stays the same). Created, used and destroyed on the
// GUI thread; FilterName alone may be called from a render worker.
//
// `mode` arguments are the FiMO value of the set the caller works on, or -1;
// one metadata set serves every mode. Nothing here reports errors: getters of
// absent metadata answer empty text or false.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "imaging/core/PixelRect.h"
#include "model/ParameterSet.h"

// The render pipelines live above the model (imaging and film); the filter only
// holds them, through shared pointers to these forward-declared types.
template <typename T>
class RenderPipeline;

class Filter {
public:
    virtual ~Filter();

    virtual bool ShowsCmykValues() const;
    virtual ParameterSet& Params(int mode);
    virtual void SetSettingCategory(const QString& category, int mode);
    virtual void SetSettingName(const QString& name, int mode);
    virtual void SetModified(bool modified, int mode);
    virtual void SetUserSetting(bool user, int mode);
    virtual QString SettingCategory(int mode);
    virtual QString SettingName(int mode);
    virtual bool IsModified(int mode);
    virtual bool IsUserSetting(int mode);
    virtual int InitialZoomMode() const;
    virtual int NewLayerKind(int mode, const ParameterSet& set) const;
    virtual bool UsesCommonOutputIntensity() const;

    // Base: writes every registered default into the set, replacing values.
    virtual void FillDefaultParameters(ParameterSet& set) const;

    // The area a render of `area` produces, given the whole image's bounds,
    // the inverse zoom and the set. Base: the area itself.
    virtual PixelRect OutputRect(const PixelRect& area, const PixelRect& imageBounds,
                                 double inverseZoom, const ParameterSet& set) const;

    virtual bool NeedsWholeImage() const;

    // The size a render of the given purpose produces from an input size.
    virtual QSize OutputSize(int purpose, const ParameterSet& set, QSize inputSize) const;

    // Identifies the product to the host plug-in (Latin-1).
    virtual QByteArray ProductKey() const = 0;

    // "Emulsor 5 - <setting name>", plus " (modified)" when modified: from
    // the set when it holds no FiMO, else from this filter's metadata set.
    virtual QString TitleText(const ParameterSet& set);

    // Registers the product's parameters and seeds the metadata set.
    virtual void DefineParameters() = 0;

    // The product's short name; touches no member (safe on any thread).
    virtual QString FilterName() const = 0;
    virtual QString LastModeName(int mode) const;

    // The 8-bit and 16-bit render pipelines. The base has none (empty
    // pointers); EmulsorFilter's are empty too until the layer that builds them
    // has installed its pipeline factory (see EmulsorFilter.h).
    virtual std::shared_ptr<RenderPipeline<unsigned char>> Pipeline8();
    virtual std::shared_ptr<RenderPipeline<unsigned short>> Pipeline16();

    // Tolerant reading of a setting text of any format version (see
    // SettingUpgrade.h): a value is read only for a key the set already holds,
    // in the type held there. Each fault appends one line to `errors`; false
    // when the text could not be read whole (the set keeps what was read).
    // What was read is bounded to the controls' ranges (BoundToRanges).
    virtual bool ReadSettingXml(const QString& text, ParameterSet& set, QString& errors);

    // Reads with the base ReadSettingXml, never upgrading.
    virtual bool ReadSetting(const QString& text, ParameterSet& set, QString& errors);

    // Maps what the previous version stored onto the current parameters.
    // Base: nothing.
    virtual void UpgradeSettings(ParameterSet& set);

    // Where the previous major version kept the settings of `relativePath`.
    virtual QString LegacySettingsPath(const QString& relativePath) const = 0;
    virtual QStringList CompatibleFilterNames() const;
    virtual QStringList SettingCategories() const;
    virtual bool HasInPreviewTool() const;
    virtual int TitleModeCount() const = 0;
    virtual QString ModeName(int mode) const;

    // Prunes the set to the keys of its own filter mode; a set without FiMO
    // stays as it is.
    virtual void KeepParametersOfMode(ParameterSet& set) const;

    // The factory kind the filter was made with (0 for EmulsorFilter).
    int Kind() const { return m_kind; }

    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

protected:
    Filter();

    // Registers the parameters every filter shares (metadata, new layer,
    // output intensity).
    void DefineCommonParameters();

    ParameterSet m_params;

private:
    friend std::shared_ptr<Filter> CreateFilter(int kind);

    bool ReadSettingXmlUnbounded(const QString& text, ParameterSet& set, QString& errors);

    int m_kind = 0;
};
