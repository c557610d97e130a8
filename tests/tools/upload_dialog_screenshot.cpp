// Renders the photo-sharing upload dialog under the dark style sheet into PNGs, to look at it,
// against the loopback service (tests/sharing/sharing_server.py): ready.png (authorised, the
// photosets listed, a member of the maker's group), working.png (rendering and uploading),
// done.png (the final state) and join.png (not a member: the join link). Run on an X server
// (tests/support/with-xvfb.sh):
//   upload_dialog_screenshot <folder> [ja|en]

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "app/BaseGraphicsApplication.h"
#include "app/StandaloneHostAdapter.h"
#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "resources/EmulsorResources.h"
#include "sharing/SharingTestSupport.h"
#include "sharing/ToFlickrDialog.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "tests/tools/ScreenshotTexts.h"

namespace {

// Builds one scripted answer for the loopback service: a request that matches gets the inner XML
// wrapped in an rsp element with stat="ok". The delay_ms key is added only for a positive delay,
// so an answer without one carries no delay entry at all.
QJsonObject Reply(const QString& match, const QString& inner, int delayMs = 0) {
    QJsonObject reply{{"match", match}, {"body", "<rsp stat=\"ok\">" + inner + "</rsp>"}};
    if (delayMs > 0) {
        reply.insert("delay_ms", delayMs);
    }
    return reply;
}

// Answers the three lookups that get the dialog to its ready state: the token check, the photoset
// list and the groups. A non-member gets an empty groups element rather than an error, and that is
// the case in which the join link is waited for below.
QJsonArray Authorised(bool member) {
    const QString groups =
        member ? QStringLiteral("<group nsid=\"%1\"/>").arg(kTestGroupId) : QString();
    return {Reply("flickr.auth.checkToken", "<auth><perms>write</perms></auth>"),
            Reply("flickr.photosets.getList",
                  "<photosets><photoset id=\"71\"><title>Dunes</title></photoset>"
                  "<photoset id=\"72\"><title>Seaside</title></photoset></photosets>"),
            Reply("flickr.groups.pools.getGroups", "<groups>" + groups + "</groups>")};
}

// The first array is taken by value, so appending changes a copy and the caller's array stays as
// it was. Order is kept: all of a, then all of b.
QJsonArray Joined(QJsonArray a, const QJsonArray& b) {
    for (const QJsonValue& value : b) {
        a.append(value);
    }
    return a;
}

// Polls every 20 ms with the event loop running, so timers, network replies and painting go on
// meanwhile. The condition is asked once more at the end, so one that comes true during the last
// wait still counts; false means the time ran out.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QTest::qWait(20);
    }
    return done();
}

bool Save(QWidget& widget, const QString& path) {
    // Lets pending layout and paint events run before the widget is grabbed.
    QTest::qWait(300);
    const bool saved = widget.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "cannot write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: upload_dialog_screenshot <folder> [ja|en]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir home;
    UseScreenshotFolders(home.path());
    QDir().mkpath(MachineFolder());
    qputenv("EMULSOR_MACHINE_CONFIG", MachineFolder().toUtf8());
    BaseGraphicsApplication app(argc, argv);
    InitEmulsorResources();
    InstallEmulsorPipelines();
    ScreenshotTexts texts;
    const bool japanese = DressForScreenshot(app, argc, argv, texts);

    QTemporaryDir files;
    const QStringList names = japanese
                                  ? QStringList{"砂丘の草.jpg", "海辺の朝.jpg", "灯台.jpg"}
                                  : QStringList{"dune_grass.jpg", "shore.jpg", "lighthouse.jpg"};
    QStringList paths;
    for (const QString& name : names) {
        // The same photograph is copied under each name, so the list shows three different files
        // while only one sample is needed.
        QFile::copy(QStringLiteral(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg"),
                    files.filePath(name));
        paths.append(files.filePath(name));
    }
    StandaloneHostAdapter source;
    IGeneralFilter* context = CreateGeneralFilter(&source, 0);
    if (context == nullptr) {
        return 1;
    }
    source.AddFiles(paths);

    int status = 0;
    {
        // Declared before the dialog, so the dialog is destroyed first and the service outlives
        // its requests. The whole block ends before the filter context is destroyed.
        SharingServer server;
        if (!server.Started() || !Preferences().SetFlickrAccount("ann.lee", "tok")) {
            return 1;
        }
        FlickrUploadOptions options;
        options.photoset = japanese ? QStringLiteral("夏の旅") : QStringLiteral("Summer trip");
        Preferences().SetFlickrOptions(options);
        QSettings(CompanyName(), ProductNameWithVersion())
            .setValue("Flickr/tags", japanese ? "砂丘 フィルム" : "dunes film");
        // One upload answer for each of the three files. The first is held for 4000 ms, so at 2500
        // ms after the click it is still out. The photoset named in the options is neither Dunes
        // nor Seaside, hence the answer for creating one.
        server.Script(
            Joined(Authorised(true), {Reply("/services/upload/", "<photoid>101</photoid>", 4000),
                                      Reply("/services/upload/", "<photoid>102</photoid>", 300),
                                      Reply("/services/upload/", "<photoid>103</photoid>", 300),
                                      Reply("flickr.photosets.create", "<photoset id=\"900\"/>")}));
        ToFlickrDialog dialog(nullptr, source.FileIds());
        dialog.show();
        auto* upload = dialog.findChild<QPushButton*>("uploadButton");
        auto* bar = dialog.findChild<QProgressBar*>("progressBar");
        WaitFor([&] { return upload->isEnabled(); });
        // Failures add up in status: one picture that cannot be written makes the exit status 1,
        // but the later ones are still taken.
        status |= Save(dialog, out + "/ready.png") ? 0 : 1;
        // Grabbed while the first upload is out and the others render.
        QTimer::singleShot(2500, &dialog,
                           [&] { status |= Save(dialog, out + "/working.png") ? 0 : 1; });
        upload->click();
        // The bar's text is compared with the dialog's own translation, so the wait works in both
        // languages.
        WaitFor([&] { return bar->format() == dialog.tr("Done"); });
        status |= Save(dialog, out + "/done.png") ? 0 : 1;
        dialog.accept();
    }
    {
        // A fresh service with the non-member script; the account and options stored above still
        // apply to this second dialog.
        SharingServer server;
        server.Script(Authorised(false));
        ToFlickrDialog dialog(nullptr, source.FileIds());
        dialog.show();
        auto* join = dialog.findChild<QWidget*>("joinLabel");
        WaitFor([&] { return !join->isHidden(); });
        status |= Save(dialog, out + "/join.png") ? 0 : 1;
        dialog.accept();
    }
    DestroyGeneralFilter(context);
    return status;
}
