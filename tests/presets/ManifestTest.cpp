// "manifest.xml": the exact form written, a round trip of a full catalogue,
// the files it refuses (each answered by a full scan with nothing lost), and
// the verification against the disk.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <functional>

#include "PresetTestSupport.h"
#include "presets/SettingsManager.h"
#include "presets/VerifyManifestThread.h"

namespace {

// The catalogue's entries as comparable text.
QStringList Describe(const SettingsManager& catalogue) {
    QStringList lines;
    for (auto it = catalogue.Entries().cbegin(); it != catalogue.Entries().cend(); ++it) {
        const SettingEntry& e = *it.value();
        lines.append(QStringList{it.key(), e.path, e.category, e.name, e.tooltip,
                                 QString::number(e.filterMode), QString::number(e.user),
                                 QString::number(e.recent), QString::number(e.favorite)}
                         .join('|'));
    }
    return lines;
}

void WaitForVerification(SettingsManager& catalogue) {
    QPointer<VerifyManifestThread> thread = catalogue.VerificationThread();
    ASSERT_TRUE(thread);
    thread->wait();
    ASSERT_TRUE(WaitUntil([&thread] { return thread.isNull(); }));  // findings applied, deleted
}

TEST(Manifest, EmptyCatalogueIsWrittenByteExact) {
    PresetTrees trees;  // the user tree does not exist yet
    ASSERT_FALSE(QFileInfo::exists(trees.User()));
    SettingsManager catalogue;
    RecordingScene scene;
    catalogue.AttachScene(&scene);
    EXPECT_EQ(ReadBytes(catalogue.ManifestPath()),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<en-us/>"));
}

class ManifestFiles : public testing::Test {
protected:
    void SetUp() override {
        WriteSetting(trees.Factory() + "/Film/Warm.f1s", "Warm & <bright>", "Film \"A\"",
                     "Line one\n\nLine\ttwo");
        WriteSetting(trees.Factory() + "/b.f1s", "b", "Cat");
        WriteSetting(trees.User() + "/u.f1s", "u", "Mine", "Mine's");
        WriteSetting(trees.User() + "/Recently Used/2026_01_01_10_00_00.f1s", "r", "Recently Used");
        WriteBytes(trees.User() + "/Fav.dat", "</u.f1s\n>/b.f1s\n");
        SettingsManager scanned;
        scanned.AttachScene(&scene);
        reference = Describe(scanned);
        manifest = ReadBytes(scanned.ManifestPath());
        path = scanned.ManifestPath();
    }

    PresetTrees trees;
    RecordingScene scene;
    QStringList reference;
    QByteArray manifest;
    QString path;
};

TEST_F(ManifestFiles, FullCatalogueRoundTrips) {
    EXPECT_TRUE(
        manifest.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<en-us>\n    <s "));
    EXPECT_TRUE(manifest.endsWith("\n</en-us>"));
    EXPECT_TRUE(
        manifest.contains("<s cat=\"Film &quot;A&quot;\" set=\"Warm &amp; &lt;bright&gt;\" "
                          "tooltip=\"Line one&#10;&#10;Line&#9;two\" user=\"NO\" recent=\"NO\" "
                          "filterMode=\"1832346470\" path=\"/Film/Warm.f1s\" size=\""))
        << manifest.toStdString();
    const QFileInfo warm(trees.Factory() + "/Film/Warm.f1s");
    EXPECT_TRUE(manifest.contains(QString("path=\"/Film/Warm.f1s\" size=\"%1\" modified=\"%2\"/>\n")
                                      .arg(warm.size())
                                      .arg(warm.lastModified().toMSecsSinceEpoch())
                                      .toUtf8()));

    SettingsManager read;
    EXPECT_EQ(Describe(read), reference);
    // Read from the manifest, the keys are in its (the scene's) order.
    EXPECT_EQ(read.Keys(), scene.order);
    WaitForVerification(read);
    EXPECT_FALSE(read.DumpingDisabled());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ManifestFiles, RefusedFilesFallBackToAFullScan) {
    QByteArray truncated = manifest;
    truncated.chop(20);
    QByteArray leaving = manifest;
    leaving.replace("path=\"/b.f1s\"", "path=\"/../../../../b.f1s\"");
    QByteArray dotted = manifest;
    dotted.replace("path=\"/b.f1s\"", "path=\"/./b.f1s\"");
    QByteArray emptyPath = manifest;
    emptyPath.replace("path=\"/b.f1s\"", "path=\"\"");
    QByteArray language = manifest;
    language.replace("en-us>", "de-de>");
    QByteArray nothing;
    // The scan that follows finds a file the damaged copy lacks, so a
    // catalogue taken from it would lose that preset and its favourite.
    for (const QByteArray& damaged : {truncated, leaving, dotted, emptyPath, language, nothing}) {
        WriteBytes(path, damaged);
        SettingsManager catalogue;
        EXPECT_EQ(Describe(catalogue), reference) << damaged.toStdString();
        if (catalogue.VerificationThread()) {
            catalogue.VerificationThread()->wait();
        }
    }
    // A lower-case "yes" and a filter mode that is no number read as false and 0.
    QByteArray loose = manifest;
    loose.replace("user=\"YES\"", "user=\"yes\"");
    loose.replace("filterMode=\"1832346470\" path=\"/b.f1s\"", "filterMode=\"x1\" path=\"/b.f1s\"");
    WriteBytes(path, loose);
    SettingsManager catalogue;
    EXPECT_FALSE(catalogue.Entries().value(">/b.f1s")->filterMode);
    EXPECT_TRUE(catalogue.Entries().contains(">/u.f1s"));  // not a user entry any more
    catalogue.VerificationThread()->wait();
}

TEST_F(ManifestFiles, VerificationDropsAStaleManifest) {
    QFile::remove(trees.Factory() + "/b.f1s");
    SettingsManager catalogue;
    EXPECT_TRUE(catalogue.Entries().contains(">/b.f1s"));  // shown until the next start
    WaitForVerification(catalogue);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(catalogue.DumpingDisabled());
    RecordingScene attached;
    catalogue.AttachScene(&attached);
    catalogue.DumpSettingsInfo();
    EXPECT_FALSE(QFile::exists(path));

    SettingsManager next;  // scans
    EXPECT_FALSE(next.Entries().contains(">/b.f1s"));
}

TEST_F(ManifestFiles, VerificationShowsNewUserFiles) {
    WriteSetting(trees.User() + "/new.f1s", "new", "Mine");
    {
        // Findings before the attach: the rescan runs 10 ms after it.
        SettingsManager catalogue;
        EXPECT_FALSE(catalogue.Entries().contains("</new.f1s"));
        WaitForVerification(catalogue);
        RecordingScene attached;
        catalogue.AttachScene(&attached);
        EXPECT_TRUE(WaitUntil([&attached] { return attached.items.contains("</new.f1s"); }));
        EXPECT_TRUE(ReadBytes(path).contains("path=\"/new.f1s\""));
    }
    WriteSetting(trees.User() + "/newer.f1s", "newer", "Mine");
    SettingsManager catalogue;
    RecordingScene attached;
    catalogue.AttachScene(&attached);  // findings after the attach: added at once
    WaitForVerification(catalogue);
    EXPECT_TRUE(attached.items.contains("</newer.f1s"));
    EXPECT_FALSE(catalogue.DumpingDisabled());
}

// A well-formed manifest that lacks presets (an earlier write cut short after whole lines) is
// found stale only by the verification; the favourites of the presets it lacks stay in
// "Fav.dat", and only a key whose file a scan cannot find either leaves it.
TEST_F(ManifestFiles, FavouritesOfPresetsAnIncompleteManifestLacksAreKept) {
    QList<QByteArray> lines = manifest.split('\n');
    lines.removeIf([](const QByteArray& line) {
        return line.contains("path=\"/u.f1s\"") || line.contains("path=\"/b.f1s\"");
    });
    WriteBytes(path, lines.join('\n'));
    WriteBytes(trees.User() + "/broken.f1s", "<setting");
    WriteBytes(trees.User() + "/Fav.dat", "</broken.f1s\n</gone.f1s\n</u.f1s\n>/b.f1s\n");
    {
        SettingsManager catalogue;
        ASSERT_FALSE(catalogue.Entries().contains("</u.f1s"));  // read from the manifest
        EXPECT_EQ(ReadBytes(trees.User() + "/Fav.dat"), QByteArray("</u.f1s\n>/b.f1s\n"));
        WaitForVerification(catalogue);
        EXPECT_TRUE(catalogue.DumpingDisabled());  // the factory preset it lacks
        RecordingScene attached;
        catalogue.AttachScene(&attached);
        // The user preset comes back with the rescan, marked.
        ASSERT_TRUE(WaitUntil([&attached] { return attached.items.contains("</u.f1s"); }));
        EXPECT_TRUE(catalogue.Entries().value("</u.f1s")->favorite);
        EXPECT_EQ(attached.items.value("</u.f1s").data.value("favs"), QVariant(true));
        EXPECT_EQ(ReadBytes(trees.User() + "/Fav.dat"), QByteArray("</u.f1s\n>/b.f1s\n"));
    }
    // The next start scans: both favourites are there.
    SettingsManager next;
    EXPECT_TRUE(next.Entries().value("</u.f1s")->favorite);
    EXPECT_TRUE(next.Entries().value(">/b.f1s")->favorite);
    if (next.VerificationThread()) {
        next.VerificationThread()->wait();
    }
}

// A factory preset replaced under its own name (a new installation) changes its description:
// the manifest that cached the old one is dropped by the check, and the next start scans.
TEST_F(ManifestFiles, VerificationDropsAManifestWhoseFilesChanged) {
    const QString warm = trees.Factory() + "/Film/Warm.f1s";
    const QDateTime written = QFileInfo(warm).lastModified();
    const auto tooltipOfWarm = [](const SettingsManager& catalogue) {
        return catalogue.Entries().value(">/Film/Warm.f1s")->tooltip;
    };
    struct Change {
        const char* what;
        std::function<void()> make;
        QString tooltip;
    };
    for (const Change& change : {
             Change{"another description",
                    [&] { WriteSetting(warm, "Warm & <bright>", "Film \"A\"", "A new look"); },
                    "A new look"},
             // The same bytes' length, only a later time.
             Change{"a later time",
                    [&] {
                        QFile file(warm);
                        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                        ASSERT_TRUE(file.setFileTime(written.addSecs(3600),
                                                     QFileDevice::FileModificationTime));
                    },
                    "A new look"},
         }) {
        SCOPED_TRACE(change.what);
        {
            SettingsManager settled;  // scans if the last round dropped the manifest
            RecordingScene attached;
            settled.AttachScene(&attached);
            if (settled.VerificationThread()) {
                WaitForVerification(settled);
            }
        }
        {
            SettingsManager cached;
            WaitForVerification(cached);
            ASSERT_FALSE(cached.DumpingDisabled()) << "the files match the manifest";
        }
        change.make();
        SettingsManager stale;
        WaitForVerification(stale);
        EXPECT_TRUE(stale.DumpingDisabled());
        EXPECT_FALSE(QFile::exists(path));

        SettingsManager next;
        EXPECT_EQ(tooltipOfWarm(next), change.tooltip);
        if (next.VerificationThread()) {
            next.VerificationThread()->wait();
        }
    }
}

// A manifest written before the files' sizes and times were kept still loads whole; its check
// finds it out of date, and the manifest the next start writes holds them.
TEST_F(ManifestFiles, AManifestWithoutFileStampsLoadsAndIsRefreshed) {
    const QByteArray earlier =
        QString::fromUtf8(manifest)
            .remove(QRegularExpression(" size=\"[0-9-]*\" modified=\"[0-9-]*\""))
            .toUtf8();
    ASSERT_FALSE(earlier.contains("size="));
    WriteBytes(path, earlier);
    {
        SettingsManager catalogue;
        EXPECT_EQ(Describe(catalogue), reference);
        EXPECT_EQ(catalogue.Keys(), scene.order) << "read from the manifest";
        WaitForVerification(catalogue);
        EXPECT_TRUE(catalogue.DumpingDisabled());
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        SettingsManager scanned;
        RecordingScene attached;
        scanned.AttachScene(&attached);
        EXPECT_EQ(Describe(scanned), reference);
        EXPECT_EQ(ReadBytes(path), manifest);
    }
    SettingsManager read;
    EXPECT_EQ(Describe(read), reference);
    WaitForVerification(read);
    EXPECT_FALSE(read.DumpingDisabled());
}

TEST_F(ManifestFiles, CatalogueWaitsForItsVerificationOnExit) {
    for (int i = 0; i < 200; ++i) {
        WriteSetting(trees.User() + QString("/many/%1.f1s").arg(i), QString::number(i), "Mine");
    }
    for (int i = 0; i < 5; ++i) {
        auto catalogue = std::make_unique<SettingsManager>();
        EXPECT_TRUE(catalogue->VerificationThread());
        catalogue.reset();  // a thread destroyed while running would abort the process
    }
}

}  // namespace
