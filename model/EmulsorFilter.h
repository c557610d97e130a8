#pragma once
// EmulsorFilter: the film-emulation filter, with the filter modes Code::m7cf
// (colour film) and Code::m7bw (black and white) and the product's parameter
// table. Its metadata accessors read and write SEna, SEca, SEmo and SEus of
// the one metadata set.
//
// Pipelines: the filter owns one 8-bit and one 16-bit render pipeline, made
// when the filter is constructed by the pipeline factory that the film layer
// installs (InstallEmulsorPipelines in film/EmulsorRenderPipeline.h). The model
// does not link the render code, so a process that renders must install the
// factory before it creates its first filter; without one, Pipeline8 and
// Pipeline16 answer empty pointers and a render of such a filter fails with -1.

#include "model/Filter.h"

class EmulsorFilter;

struct FilterPipelines {
    std::shared_ptr<RenderPipeline<unsigned char>> pipeline8;
    std::shared_ptr<RenderPipeline<unsigned short>> pipeline16;
};

// Builds the two pipelines of a new filter; called from the filter's
// constructor with the filter itself as the owner the pipelines keep.
using FilterPipelineFactory = FilterPipelines (*)(EmulsorFilter& owner);

// Installs the factory for filters made from now on (null removes it). Set once
// at start-up on the GUI thread.
void SetFilterPipelineFactory(FilterPipelineFactory factory);
FilterPipelineFactory CurrentFilterPipelineFactory();

class EmulsorFilter : public Filter {
public:
    EmulsorFilter();
    ~EmulsorFilter() override;

    void SetSettingCategory(const QString& category, int mode) override;
    void SetSettingName(const QString& name, int mode) override;
    void SetModified(bool modified, int mode) override;
    void SetUserSetting(bool user, int mode) override;
    QString SettingCategory(int mode) override;
    QString SettingName(int mode) override;
    bool IsModified(int mode) override;
    bool IsUserSetting(int mode) override;
    int NewLayerKind(int mode, const ParameterSet& set) const override;

    // Empties the set (no locale maps either), then writes every default.
    void FillDefaultParameters(ParameterSet& set) const override;

    QByteArray ProductKey() const override;
    void DefineParameters() override;
    QString FilterName() const override;
    QString LastModeName(int mode) const override;
    std::shared_ptr<RenderPipeline<unsigned char>> Pipeline8() override;
    std::shared_ptr<RenderPipeline<unsigned short>> Pipeline16() override;
    // Reads a setting text of any format version, then upgrades what the
    // previous version stored (UpgradeSettingXml).
    bool ReadSettingXml(const QString& text, ParameterSet& set, QString& errors) override;

    // Seeds LLly and Intn, reads with Filter::ReadSettingXml and maps the older
    // keys and values onto the current ones: Intn to OvIn, Protect Center
    // halved, the legacy texture list into TBLy, TDLy and TLLy. A setting named
    // "Neutral..." keeps the caller's values (black and white for "B&W") with
    // the file's names and always succeeds.
    bool UpgradeSettingXml(const QString& text, ParameterSet& set, QString& errors);

    // Marks the category of the user-interface language as upgraded.
    void UpgradeSettings(ParameterSet& set) override;

    QString LegacySettingsPath(const QString& relativePath) const override;
    QStringList CompatibleFilterNames() const override;
    QStringList SettingCategories() const override;
    int TitleModeCount() const override;
    QString ModeName(int mode) const override;

private:
    // Declared 8-bit first, so the 16-bit pipeline is destroyed first.
    std::shared_ptr<RenderPipeline<unsigned char>> m_pipeline8;
    std::shared_ptr<RenderPipeline<unsigned short>> m_pipeline16;
};
