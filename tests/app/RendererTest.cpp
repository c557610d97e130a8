// The file renderer and its disk delegate, in process: output paths, a run
// with a broken file in the middle, an empty run, and the usage values of
// each file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "app/StandaloneHostAdapter.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "render/Renderer.h"
#include "system/UsageReport.h"
#include "tools/SampleFiles.h"

namespace {

TEST(OutputPathForFolder, FolderSuffixAndCompleteSuffix) {
    struct Case {
        const char* folder;
        const char* suffix;
        const char* expected;
    };
    const Case cases[] = {
        {"/out", "_x", "/out/photo_x.final.tif"},
        {"/out/", "_x", "/out/photo_x.final.tif"},
        {"", "_x", "/in/photo_x.final.tif"},
        {"", "", "/in/photo.final.tif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputPathForFolder("/in/photo.final.tif", c.folder, c.suffix), c.expected)
            << c.folder << "|" << c.suffix;
    }
}

// Counts the delegate's calls and keeps the error report.
class CountingDelegate : public RenderAndSaveToDiskDelegate {
public:
    CountingDelegate() : RenderAndSaveToDiskDelegate(nullptr, QString(), QString()) {}
    bool BeginBatch(const QStringList& paths) override {
        ++batches;
        return RenderAndSaveToDiskDelegate::BeginBatch(paths);
    }
    void SaveOutput(const std::shared_ptr<VLImageBuffer>& output, VLResult result,
                    QString& errors) override {
        ++saves;
        RenderAndSaveToDiskDelegate::SaveOutput(output, result, errors);
    }
    void ShowErrors(const QString& errors) override {
        ++reports;
        report = errors;
    }
    int batches = 0;
    int saves = 0;
    int reports = 0;
    QString report;
};

class RecordingReporter : public UsageReporter {
public:
    void AddEventValue(const QString& event, const QString& key, const QString& value) override {
        if (event == "FinalRender") {
            values.append(key + "=" + value);
        }
    }
    void WriteSessionReport() override {}
    QStringList values;
};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = CreateGeneralFilter(&adapter_, 0);
        ASSERT_NE(context_, nullptr);
        SetUsageReporter(&reporter_);
    }
    void TearDown() override {
        SetUsageReporter(nullptr);
        DestroyGeneralFilter(context_);
    }

    QString Write(const QString& name, int bytesPerSample) {
        const QString path = dir_.path() + "/" + name;
        QString error;
        EXPECT_TRUE(WriteSampleImage(path, *MakeSampleScene(48, 32, bytesPerSample), QByteArray(),
                                     72.0, &error));
        return path;
    }

    static QByteArray Contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    StandaloneHostAdapter adapter_;
    IGeneralFilter* context_ = nullptr;
    RecordingReporter reporter_;
};

TEST_F(RendererTest, ABrokenFileInTheMiddleIsReportedAndTheOthersAreSaved) {
    const QString first = Write("first.jpg", 1);
    const QString broken = dir_.path() + "/broken.tif";
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("II*\0garbage", 11);
    }
    const QString third = Write("third.tif", 2);
    adapter_.AddFiles({first, broken, third});
    ParameterSet set = EmptySettingsRecord();
    context_->GetParameters(set);
    set.insert(Key::SEls, QVariantMap{{"en-us", "Warm/Light"}});
    for (const int id : adapter_.FileIds()) {
        adapter_.SetFileParameters(id, set);
    }
    const QByteArray brokenBefore = Contents(broken);

    CountingDelegate delegate;
    Renderer renderer;
    const VLResult result = renderer.RenderFiles(&delegate, adapter_.FileIds());
    EXPECT_EQ(result, VLResult::kError) << "the run reports the failed file";
    EXPECT_EQ(delegate.batches, 1);
    EXPECT_EQ(delegate.saves, 2);
    EXPECT_EQ(delegate.reports, 1);
    EXPECT_TRUE(delegate.HadErrors());
    EXPECT_TRUE(delegate.report.startsWith("Unable to load '" + broken + "': "))
        << delegate.report.toStdString();
    EXPECT_EQ(delegate.report.count('\n'), 1);
    EXPECT_EQ(Contents(broken), brokenBefore);
    EXPECT_EQ(delegate.LastOutputPath(), third);

    // One usage event per rendered file, with the setting's name escaped.
    EXPECT_EQ(reporter_.values.count("Result=0"), 2);
    EXPECT_TRUE(reporter_.values.contains("Setting=Warm-5-Light"))
        << reporter_.values.join(", ").toStdString();
    EXPECT_TRUE(reporter_.values.contains("Area=48x32"));
    EXPECT_TRUE(reporter_.values.contains("ColorDepth=16"));
    EXPECT_TRUE(reporter_.values.contains("SettingType=FactorySetting"));
}

TEST_F(RendererTest, AllFilesFineGivesSuccess) {
    adapter_.AddFiles({Write("a.jpg", 1), Write("b.tif", 2)});
    CountingDelegate delegate;
    Renderer renderer;
    EXPECT_EQ(renderer.RenderFiles(&delegate, adapter_.FileIds()), VLResult::kSuccess);
    EXPECT_EQ(delegate.saves, 2);
    EXPECT_TRUE(delegate.report.isEmpty());
}

TEST_F(RendererTest, AnEmptyListOnlyBeginsAndReports) {
    CountingDelegate delegate;
    Renderer renderer;
    EXPECT_EQ(renderer.RenderFiles(&delegate, {}), VLResult::kError);
    EXPECT_EQ(delegate.batches, 1);
    EXPECT_EQ(delegate.saves, 0);
    EXPECT_EQ(delegate.reports, 1);
}

TEST_F(RendererTest, TheErrorReportGoesThroughThePrompt) {
    ScopedRecordingPrompt prompt;
    RenderAndSaveToDiskDelegate delegate(nullptr, QString(), QString());
    delegate.ShowErrors(QString());
    EXPECT_TRUE(prompt->entries.isEmpty());
    delegate.ShowErrors("Unable to load 'x'\n");
    ASSERT_EQ(prompt->entries.size(), 1);
    EXPECT_EQ(prompt->entries.first().request.style, UserPrompt::Style::kTextReport);
    EXPECT_EQ(prompt->entries.first().request.title, "Emulsor");
}

}  // namespace
