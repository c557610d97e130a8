// Start-up of the preset catalogue: reading "manifest.xml" against scanning
// both trees (which opens every setting file's header), for the factory
// catalogue the build stages and for a user tree of 5,000 setting files.
// The verification thread that a manifest start launches runs beside the
// GUI thread; only the catalogue's construction is timed.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "model/FakeHostAdapter.h"
#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "presets/ISettingsScene.h"
#include "presets/SettingsManager.h"

namespace {

// A scene that only keeps the order, enough for the manifest writer.
class OrderScene : public ISettingsScene {
public:
    QStringList order;
    void Clear() override { order.clear(); }
    void AddSetting(const QString& key, const QString&, const QString&, const QString&) override {
        order.append(key);
    }
    void RemoveSetting(const QString& key, bool) override { order.removeAll(key); }
    void SetSettingData(const QString&, const QString&, const QVariant&) override {}
    void RefreshThumbnail(const QString&) override {}
    QStringList OrderedKeys() const override { return order; }
    void SelectByKey(const QString&) override {}
    QString SelectedKey() const override { return QString(); }
    void showAll() override {}
    void showUser() override {}
};

struct Trees {
    QTemporaryDir user;
    FakeHostAdapter host;
    IGeneralFilter* context = nullptr;
    QString userTree;

    // extraFiles copies of a factory preset in the user tree, 100 a folder.
    explicit Trees(int extraFiles) {
        QStandardPaths::setTestModeEnabled(false);
        qputenv("EMULSOR_DATA_DIR", QByteArray(EMULSOR_BINARY_DIR "/share"));
        qputenv("XDG_DATA_HOME", user.path().toUtf8());
        context = CreateGeneralFilter(&host, 0);
        userTree = user.path() + "/Velmora/Emulsor 5/Emulsor";
        const QString factory =
            QStringLiteral(EMULSOR_BINARY_DIR "/share/Velmora/Emulsor 5/Emulsor");
        const QString sample =
            factory + "/" + QDir(factory).entryList({"*.f1s"}, QDir::Files).value(0);
        for (int i = 0; i < extraFiles; ++i) {
            const QString folder = userTree + QString("/Folder %1").arg(i / 100);
            QDir().mkpath(folder);
            QFile::copy(sample, folder + QString("/Preset %1.f1s").arg(i));
        }
        // One catalogue with a scene writes the manifest.
        SettingsManager catalogue;
        OrderScene scene;
        catalogue.AttachScene(&scene);
    }
    ~Trees() { DestroyGeneralFilter(context); }
    QString Manifest() const { return userTree + "/manifest.xml"; }
};

void Startup(benchmark::State& state, bool fromManifest) {
    Trees trees(static_cast<int>(state.range(0)));
    const QByteArray manifest = [&] {
        QFile file(trees.Manifest());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    qsizetype entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!fromManifest) {
            QFile::remove(trees.Manifest());
        }
        state.ResumeTiming();
        auto catalogue = std::make_unique<SettingsManager>();
        state.PauseTiming();
        entries = catalogue->Entries().size();
        catalogue.reset();  // waits for the verification
        state.ResumeTiming();
    }
    if (!fromManifest) {
        QFile file(trees.Manifest());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(manifest);
        }
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_StartFromManifest(benchmark::State& state) {
    Startup(state, true);
}
void BM_StartByScanning(benchmark::State& state) {
    Startup(state, false);
}

BENCHMARK(BM_StartFromManifest)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartByScanning)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CreateFilter(0);  // registers the parameters
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
