// The upload dialog against the loopback service: authorisation, the run over several files
// (rendering beside uploading, the bar, organizing into the photoset and the group pool), the
// names of its temporaries, its errors and cancelling, and the group-membership poll.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "SharingTestSupport.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "render/Renderer.h"
#include "sharing/ToFlickrDialog.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "tools/SampleFiles.h"

namespace {

// The permission bits of everybody but the owner. A file or folder counts as private when none of
// them is set.
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// An image source whose editor pixels are mid grey, or whose read fails or runs out of memory.
class GreyHost : public FakeHostAdapter {
public:
    enum class Read { kGrey, kFails, kOutOfMemory };
    Read read = Read::kGrey;
    // The out-of-memory case leaves by an exception, not by a result code, so the caller is tested
    // on both ways a read can go wrong.
    VLResult ReadSourcePixels(VLImageBuffer& out) override {
        if (read == Read::kFails) {
            return VLResult::kError;
        }
        if (read == Read::kOutOfMemory) {
            throw std::bad_alloc();
        }
        // Filled row by row through PixelAddress, so nothing is assumed about how rows follow each
        // other in memory. The fill works on bytes: 128 is the middle of an 8-bit sample, and in a
        // 16-bit integer sample it gives 0x8080, 32896 of 65535, which is the middle again.
        for (int y = out.bounds.top; y < out.bounds.bottom; ++y) {
            std::memset(
                out.PixelAddress(out.bounds.left, y), 128,
                static_cast<size_t>(out.bounds.Width()) * out.bytesPerSample * out.channels);
        }
        return VLResult::kSuccess;
    }
};

// An API call is matched by its method name, an upload by its path, since Calls() finds uploads by
// path too.
QJsonObject Reply(const QString& match, const QString& inner) {
    return {{"match", match}, {"body", "<rsp stat=\"ok\">" + inner + "</rsp>"}};
}

// The refusal sits in the body and no HTTP status is set. A failure of the transport itself is
// scripted with "status" instead, as in the token case further down.
QJsonObject Failure(const QString& match, int code, const QString& message) {
    return {{"match", match},
            {"body", QStringLiteral("<rsp stat=\"fail\"><err code=\"%1\" msg=\"%2\"/></rsp>")
                         .arg(code)
                         .arg(message)}};
}

QString Photoid(int id) {
    return QStringLiteral("<photoid>%1</photoid>").arg(id);
}

// The replies of an authorised start: the token has write permission, two photosets, and the
// group list with or without the maker's group.
QJsonArray Authorised(bool member) {
    // The foreign group 1@N1 is in both lists, so a non-member still has a list that is not empty
    // and the dialog has to look for the right id.
    const QString groups =
        member ? QStringLiteral("<group nsid=\"1@N1\"/><group nsid=\"%1\"/>").arg(kTestGroupId)
               : QStringLiteral("<group nsid=\"1@N1\"/>");
    return {Reply("flickr.auth.checkToken", "<auth><perms>write</perms></auth>"),
            Reply("flickr.photosets.getList",
                  "<photosets><photoset id=\"71\"><title>Summer</title></photoset>"
                  "<photoset id=\"72\"><title>Trip</title></photoset></photosets>"),
            Reply("flickr.groups.pools.getGroups", "<groups>" + groups + "</groups>")};
}

// Joins element by element. QJsonArray's own + takes its right side as one value and would nest
// the second array inside the first.
QJsonArray operator+(QJsonArray a, const QJsonArray& b) {
    for (const QJsonValue& value : b) {
        a.append(value);
    }
    return a;
}

// Runs the event loop while it waits, because the dialog, its timers and its network replies need
// this thread. The condition is asked once more at the end, so one that came true in the last pass
// still counts. With a condition that is never true it is a pause of ms, used to show that nothing
// further happens.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

class ToFlickrDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharingApp();
        // Account and upload options left by an earlier test would change how the dialog starts.
        QSettings(CompanyName(), ProductNameWithVersion()).remove("Flickr");
        server = std::make_unique<SharingServer>();
        ASSERT_TRUE(server->Started());
        // The system's temporary folder of this test holds only what the dialog makes.
        previousTemp_ = qgetenv("TMPDIR");
        // The server's folder and files_ exist by now and so lie outside this one. The folder
        // itself is made before TMPDIR changes; from the next line on, QDir::tempPath() leads into
        // it.
        temp_ = std::make_unique<QTemporaryDir>();
        qputenv("TMPDIR", temp_->path().toUtf8());
        // With kind 1 the inputs are files on disk. The cases with kind 3 name files that do not
        // exist and get their pixels from GreyHost.
        host.hostKind = 1;
        context_ = CreateGeneralFilter(&host, 0);
        // QDesktopServices::openUrl now calls urls.Open for both schemes, so no browser starts and
        // a test can read the pages that were opened.
        QDesktopServices::setUrlHandler("http", &urls, "Open");
        QDesktopServices::setUrlHandler("https", &urls, "Open");
    }
    void TearDown() override {
        // The handlers point at urls, which goes with the fixture, so they are taken off first.
        // The filter is likewise destroyed while host, which it was created on, still exists.
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        DestroyGeneralFilter(context_);
        server.reset();
        // The settings name the port of the server that has just ended, so they go with it.
        WriteInstallationSettings({});
        qputenv("TMPDIR", previousTemp_);
        QSettings(CompanyName(), ProductNameWithVersion()).remove("Flickr");
    }

    // A sample photograph in a folder of its own below the inputs.
    QString Sample(const QString& name, int width = 48, int height = 32) {
        const QString path = files_.path() + "/" + name;
        // The name may carry folders, such as "x/a.tif", which lets two inputs share one file
        // name.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        EXPECT_TRUE(
            WriteSampleImage(path, *MakeSampleScene(width, height, 1), QByteArray(), 72.0, &error))
            << error.toStdString();
        return path;
    }
    // The ids are what the host lists after the addition, not a selection for these paths. Cases
    // that depend on the exact files empty the host first.
    QList<int> Open(const QStringList& paths) {
        host.AddFiles(paths);
        return host.FileIds();
    }
    // With a stored token the dialog begins with flickr.auth.checkToken, which Authorised()
    // answers; without one it begins by asking the user and fetching a frob.
    static void StoreAccount() { ASSERT_TRUE(Preferences().SetFlickrAccount("ann", "tok-1")); }

    // Picks requests by their method parameter; the word "upload" picks them by path. The log
    // covers the server's whole life, so a test with several cases has to compare against a count
    // taken before, or skip that many entries.
    QList<QJsonObject> Calls(const QString& method) const {
        QList<QJsonObject> calls;
        for (const QJsonObject& request : server->Requests()) {
            if (request.value("params").toObject().value("method").toString() == method ||
                (method == "upload" && request.value("path").toString() == "/services/upload/")) {
                calls.append(request);
            }
        }
        return calls;
    }
    static QString Param(const QJsonObject& request, const char* name) {
        return request.value("params").toObject().value(name).toString();
    }
    // QDir::System adds entries such as broken links, so these count as leftovers too.
    QStringList TemporaryEntries() const {
        return QDir(temp_->path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
    // A dialog made for the ids and shown without a modal loop of its own.
    std::unique_ptr<ToFlickrDialog> Shown(const QList<int>& ids) {
        // Without a parent the pointer is the only owner, and reset() destroys the dialog at a
        // moment the test chooses.
        auto dialog = std::make_unique<ToFlickrDialog>(nullptr, ids);
        dialog->show();
        return dialog;
    }
    // The end of a run is read from the bar's format. It turns to "Done" even when no file was
    // uploaded, which the failure tests rely on.
    static bool Done(ToFlickrDialog& dialog) {
        return dialog.findChild<QProgressBar*>("progressBar")->format() == "Done";
    }
    static QPushButton* Button(ToFlickrDialog& dialog, const char* name) {
        return dialog.findChild<QPushButton*>(name);
    }

    std::unique_ptr<SharingServer> server;
    GreyHost host;
    UrlCatcher urls;
    // Boxes are collected in entries instead of being shown, and answers holds the buttons to be
    // pressed, in order.
    ScopedRecordingPrompt prompt;
    QTemporaryDir files_;

private:
    QByteArray previousTemp_;
    std::unique_ptr<QTemporaryDir> temp_;
    IGeneralFilter* context_ = nullptr;
};

TEST_F(ToFlickrDialogTest, ThreeImagesRenderBesideOneUploadAtATimeThenGoIntoSetAndPool) {
    StoreAccount();
    // Upload replies are used in order, so one.jpg becomes photo 101, two.jpg 102 and three.tif
    // 103. The 1.5 s delay holds the first upload open long enough for the other two files to be
    // rendered meanwhile.
    server->Script(Authorised(true) +
                   QJsonArray{QJsonObject{{"match", "/services/upload/"},
                                          {"delay_ms", 1500},
                                          {"body", "<rsp stat=\"ok\">" + Photoid(101) + "</rsp>"}},
                              Reply("/services/upload/", Photoid(102)),
                              Reply("/services/upload/", Photoid(103)),
                              Reply("flickr.photosets.create", "<photoset id=\"900\"/>")});
    const QList<int> ids = Open({Sample("one.jpg"), Sample("two.jpg"), Sample("three.tif")});
    auto dialog = Shown(ids);
    ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
    EXPECT_TRUE(Button(*dialog, "uploadButton")->isDefault());
    EXPECT_EQ(dialog->findChild<QLabel*>("userLabel")->text(), "ann");
    // The photoset and group lists come with replies of their own, so an enabled upload button
    // does not mean they are there; each is waited for. isHidden() asks about the widget itself,
    // whereas isVisible() would also depend on its window.
    ASSERT_TRUE(WaitFor([&] { return !dialog->findChild<QCheckBox*>("groupBox")->isHidden(); }));
    auto* photoset = dialog->findChild<QComboBox*>("photosetBox");
    ASSERT_TRUE(WaitFor([&] { return photoset->count() == 2; }));
    // Nothing is chosen in advance: a photoset is used only when the user names one.
    EXPECT_EQ(photoset->currentIndex(), -1);
    ASSERT_EQ(photoset->count(), 2);
    EXPECT_EQ(photoset->itemText(0), "Summer");
    EXPECT_EQ(photoset->itemData(1).toString(), "72");

    // A new set (the comparison is exact), typed with blanks around it.
    photoset->lineEdit()->setText("  trip ");
    dialog->findChild<QLineEdit*>("tagLine")->setText("dunes");
    dialog->findChild<QCheckBox*>("familyBox")->setChecked(true);
    dialog->findChild<QComboBox*>("sizeBox")->setCurrentIndex(3);

    auto* bar = dialog->findChild<QProgressBar*>("progressBar");
    int barAtFirstReply = -1;
    int maximumAtFirstReply = -1;
    int organizingMaximum = -1;
    // The organizing phase is over by the time the bar says "Done", so its maximum is caught here,
    // on the first change of value under that format.
    QObject::connect(bar, &QProgressBar::valueChanged, dialog.get(), [&] {
        if (bar->format() == "Organizing %p%" && organizingMaximum < 0) {
            organizingMaximum = bar->maximum();
        }
    });
    auto* client = dialog->findChild<QtFlickr*>();
    // Slots run in the order they were connected. The dialog's own came first, so the bar already
    // includes this reply when it is read here. Replies without a photoid, such as those to the
    // lists, are passed over.
    QObject::connect(client, &QtFlickr::requestFinished, dialog.get(),
                     [&](int, QtfResponse response, QtfError, void*) {
                         if (barAtFirstReply < 0 && response.elements.contains("photoid")) {
                             barAtFirstReply = bar->value();
                             maximumAtFirstReply = bar->maximum();
                         }
                     });
    Button(*dialog, "uploadButton")->click();
    // The click puts the trimmed name back into the field, so the user sees what will be sent.
    EXPECT_EQ(photoset->lineEdit()->text(), "trip");
    ASSERT_TRUE(WaitFor([&] { return Done(*dialog); }));

    // All three were rendered while the first upload was out; its reply added the fourth 100.
    EXPECT_EQ(maximumAtFirstReply, 600);
    EXPECT_EQ(barAtFirstReply, 400);
    const QList<QJsonObject> uploads = Calls("upload");
    ASSERT_EQ(uploads.size(), 3);
    for (const QJsonObject& upload : uploads) {
        EXPECT_TRUE(upload.value("sig_ok").toBool());
        // Counted by the server: rendering runs beside the uploads, but no two uploads overlap.
        EXPECT_EQ(upload.value("uploads_in_flight").toInt(), 1);
        // The product's tag follows the typed ones after a blank, in quotes. Public is on without
        // being touched here, and family was ticked above.
        EXPECT_EQ(Param(upload, "tags"), "dunes \"Emulsor\"");
        EXPECT_EQ(Param(upload, "is_public"), "1");
        EXPECT_EQ(Param(upload, "is_family"), "1");
        EXPECT_EQ(Param(upload, "is_friend"), "0");
        EXPECT_EQ(Param(upload, "auth_token"), "tok-1");
    }
    // One step creates the set, two add photos 102 and 103, three put the photos into the group
    // pool: 6. Photo 101 needs no addPhoto, because it enters the new set as its primary photo.
    EXPECT_EQ(organizingMaximum, 6);
    const QList<QJsonObject> creates = Calls("flickr.photosets.create");
    ASSERT_EQ(creates.size(), 1);
    EXPECT_EQ(Param(creates[0], "title"), "trip");
    EXPECT_EQ(Param(creates[0], "primary_photo_id"), "101");
    // "Done" may show before the server has logged the last organizing requests, so their number
    // is waited for before they are examined.
    ASSERT_TRUE(WaitFor([&] { return Calls("flickr.photosets.addPhoto").size() == 2; }));
    const QList<QJsonObject> adds = Calls("flickr.photosets.addPhoto");
    EXPECT_EQ(Param(adds[0], "photo_id"), "102");
    EXPECT_EQ(Param(adds[1], "photo_id"), "103");
    EXPECT_EQ(Param(adds[1], "photoset_id"), "900");
    ASSERT_TRUE(WaitFor([&] { return Calls("flickr.groups.pools.add").size() == 3; }));
    QStringList pooled;
    for (const QJsonObject& add : Calls("flickr.groups.pools.add")) {
        EXPECT_EQ(Param(add, "group_id"), kTestGroupId);
        pooled.append(Param(add, "photo_id"));
    }
    EXPECT_EQ(pooled, QStringList({"101", "102", "103"}));
    EXPECT_EQ(Button(*dialog, "cancelButton")->text(), "Close");
    EXPECT_FALSE(dialog->findChild<QLabel*>("picturesLinkLabel")->isHidden());

    // The pictures link opens the service's site and closes the dialog as accepted.
    emit dialog->findChild<QLabel*>("picturesLinkLabel")->linkActivated(server->Base() + "/");
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl(server->Base() + "/"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The temporary folder still exists after "Done", as the next test shows, so leftovers can be
    // looked for only once the dialog is destroyed.
    dialog.reset();
    const FlickrUploadOptions stored = Preferences().FlickrOptions();
    EXPECT_EQ(stored.photoset, "trip");
    EXPECT_EQ(stored.resizeIndex, 3);
    EXPECT_TRUE(stored.family);
    EXPECT_TRUE(prompt->entries.isEmpty());
    EXPECT_TRUE(TemporaryEntries().isEmpty()) << TemporaryEntries().join(' ').toStdString();
}

TEST_F(ToFlickrDialogTest, TemporariesHaveNamesOfTheirOwnInsideThePrivateFolder) {
    struct Case {
        const char* label;
        int hostKind;
        QStringList inputs;  // relative to the inputs' folder
        QStringList expected;
    };
    const Case cases[] = {
        {"the image editor's images",
         3,
         {"a.psd", "a.psd", "a.psd"},
         {"a.jpg", "a2.jpg", "a3.jpg"}},
        {"standalone inputs of one name", 1, {"x/a.tif", "y/a.tif"}, {"a.tif", "a2.tif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first case leaves its options behind, and the second has to start without them.
        QSettings(CompanyName(), ProductNameWithVersion()).remove("Flickr");
        StoreAccount();
        server->Script(Authorised(false));
        host.RemoveFiles(host.FileIds());
        host.hostKind = c.hostKind;
        // All three rectangles are the same, so the whole 40 x 30 image is what gets rendered.
        host.documentBounds = host.imageBounds = host.filterBounds = PixelRect(0, 0, 40, 30);
        QStringList paths;
        for (const QString& input : c.inputs) {
            // The editor's path only gives the image its name; no file is written for it.
            paths.append(c.hostKind == 3 ? files_.path() + "/" + input : Sample(input));
        }
        // Both cases share one log, so mid(before) below keeps just the uploads of this case.
        const qsizetype before = Calls("upload").size();
        auto dialog = Shown(Open(paths));
        ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
        Button(*dialog, "uploadButton")->click();
        ASSERT_TRUE(WaitFor([&] { return Done(*dialog); }));
        const QString folder = dialog->TemporaryFolder();
        // The folder lies directly in the system's temporary folder, which SetUp has pointed at
        // temp_.
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_EQ(QFileInfo(folder).permissions() & kOthers, QFile::Permissions());
        QStringList names;
        for (const QJsonObject& upload : Calls("upload").mid(before)) {
            // Only the temporary's own name leaves the machine, not its private folder.
            const QString file = upload.value("photo_filename").toString();
            EXPECT_EQ(file, QFileInfo(file).fileName());
            EXPECT_GT(upload.value("photo_size").toInt(), 0);
            names.append(file);
        }
        EXPECT_EQ(names, c.expected);
        dialog.reset();
        EXPECT_TRUE(TemporaryEntries().isEmpty());
    }
}

// Renders the same file a second time without the dialog and compares size and MD5 with what the
// server received. One differing byte in setting, size or encoding is enough to fail it.
TEST_F(ToFlickrDialogTest, TheUploadedBytesAreTheRenderOfTheFilesSettingAtTheChosenSize) {
    StoreAccount();
    server->Script(Authorised(true) + QJsonArray{Reply("/services/upload/", Photoid(7))});
    const QString photo = Sample("dune.jpg", 400, 300);
    const QList<int> ids = Open({photo});
    ParameterSet set = EmptySettingsRecord();
    // Fills the empty record with the filter's present values, so only the two keys set below are
    // this test's own.
    GeneralFilter::Instance()->GetParameters(set);
    // A look without grain, whose noise is seeded afresh for every render.
    set.insert(Key::CGst, 0.0);
    set.insert(Key::CSmi, 160);
    // The setting goes to the file, not to the filter, so both ways of rendering have to fetch it
    // from there.
    host.SetFileParameters(ids.at(0), set);

    auto dialog = Shown(ids);
    ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
    // Entry 3 has to agree with the 320 that SizedDelegate returns below; if the entries of the
    // box change, both need to change.
    dialog->findChild<QComboBox*>("sizeBox")->setCurrentIndex(3);
    Button(*dialog, "uploadButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Done(*dialog); }));
    dialog.reset();
    const QList<QJsonObject> uploads = Calls("upload");
    ASSERT_EQ(uploads.size(), 1);

    // The same file, setting and long side through the file renderer into a folder of the test.
    class SizedDelegate : public RenderAndSaveToDiskDelegate {
    public:
        // The output goes into a folder of the test because the dialog's own temporaries are gone
        // with it. Only the long side is overridden; the rest stays as the file renderer has it.
        explicit SizedDelegate(const QString& folder)
            : RenderAndSaveToDiskDelegate(nullptr, folder, QString()) {}
        int OutputLongSide() override { return 320; }
    };
    QTemporaryDir folder;
    SizedDelegate reference(folder.path());
    Renderer renderer;
    ASSERT_EQ(renderer.RenderFiles(&reference, ids), VLResult::kSuccess);
    QFile rendered(reference.LastOutputPath());
    ASSERT_TRUE(rendered.open(QIODevice::ReadOnly)) << reference.LastOutputPath().toStdString();
    const QByteArray bytes = rendered.readAll();
    // The reference itself is checked, so two renders that were equal but both of the wrong size
    // would not pass: 400 x 300 at a long side of 320 gives 320 x 240, since 300 x 320 / 400 =
    // 240.
    ImageIO io;
    io.Load(reference.LastOutputPath());
    ASSERT_TRUE(io.image);
    EXPECT_EQ(io.image->bounds.Width(), 320);
    EXPECT_EQ(io.image->bounds.Height(), 240);
    EXPECT_EQ(uploads[0].value("photo_size").toInt(), bytes.size());
    EXPECT_EQ(
        uploads[0].value("photo_md5").toString(),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
}

// No account is stored, so the whole chain runs: a box asks, getFrob returns F-1, the login page
// opens, a second box waits for the user, getToken exchanges F-1 for T-9, and checkToken has to
// confirm T-9 before the upload button is enabled.
TEST_F(ToFlickrDialogTest, AuthorisationAsksOpensTheSignedPageAndStoresTheTokenPrivately) {
    // The user name is escaped markup, which the XML parser turns back into "<b>ann</b>". A label
    // that guessed its text format would show it as bold type.
    server->Script({Reply("flickr.auth.getFrob", "<frob>F-1</frob>"),
                    Reply("flickr.auth.getToken",
                          "<auth><token>T-9</token><perms>write</perms>"
                          "<user nsid=\"9@N9\" username=\"&lt;b&gt;ann&lt;/b&gt;\" "
                          "fullname=\"Ann\"/></auth>"),
                    Reply("flickr.auth.checkToken", "<auth><perms>delete,write</perms></auth>")});
    prompt->answers = {UserPrompt::kOk, UserPrompt::kOk};
    auto dialog = Shown(Open({Sample("one.jpg")}));
    // No event has been processed since show(), so the first box comes from showing the dialog
    // itself, before any reply has arrived.
    ASSERT_EQ(prompt->entries.size(), 1);
    EXPECT_EQ(prompt->entries[0].request.title, "Authorize for Flickr Access");
    EXPECT_EQ(prompt->entries[0].request.buttons, UserPrompt::kOk | UserPrompt::kCancel);
    ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));

    // The login page is signed over api_key, frob and perms, and only opened, never fetched.
    ASSERT_EQ(urls.opened.size(), 1);
    const QUrl login = urls.opened[0];
    EXPECT_EQ(login.path(), "/services/auth/");
    const QUrlQuery query(login);
    EXPECT_EQ(query.queryItemValue("frob"), "F-1");
    EXPECT_EQ(query.queryItemValue("perms"), "write");
    // The signature is the MD5 of the secret followed by each parameter's name and value, sorted
    // by name and without separators: frob with the value F-1 enters as "frobF-1".
    const QByteArray signedText =
        QByteArray(kTestApiSecret) + "api_key" + kTestApiKey + "frobF-1" + "permswrite";
    EXPECT_EQ(query.queryItemValue("api_sig"),
              QCryptographicHash::hash(signedText, QCryptographicHash::Md5).toHex());
    ASSERT_EQ(prompt->entries.size(), 2);
    EXPECT_EQ(prompt->entries[1].request.text,
              "Press Ok button when you have completed authorization through web browser");
    ASSERT_EQ(Calls("flickr.auth.getToken").size(), 1);
    EXPECT_EQ(Param(Calls("flickr.auth.getToken")[0], "frob"), "F-1");
    ASSERT_EQ(Calls("flickr.auth.checkToken").size(), 1);
    EXPECT_EQ(Param(Calls("flickr.auth.checkToken")[0], "auth_token"), "T-9");

    // Stored in a file only the user can read; the name shows as the text it is.
    EXPECT_EQ(Preferences().FlickrToken(), "T-9");
    EXPECT_EQ(Preferences().FlickrUserName(), "<b>ann</b>");
    // The token is kept in the ordinary preferences file, so that file as a whole has to be closed
    // to group and others.
    const QString file = QSettings(CompanyName(), ProductNameWithVersion()).fileName();
    EXPECT_EQ(QFileInfo(file).permissions() & kOthers, QFile::Permissions());
    auto* user = dialog->findChild<QLabel*>("userLabel");
    EXPECT_EQ(user->text(), "<b>ann</b>");
    EXPECT_EQ(user->textFormat(), Qt::PlainText);

    // Change forgets the account at once and starts over.
    Button(*dialog, "changeButton")->click();
    EXPECT_TRUE(Preferences().FlickrToken().isEmpty());
    EXPECT_TRUE(Preferences().FlickrUserName().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return Calls("flickr.auth.getFrob").size() == 2; }));
}

// A stored token is checked when the dialog opens. Yes in the box drops the account and starts a
// new authorisation; No closes the dialog but keeps the token.
TEST_F(ToFlickrDialogTest, ATokenWithoutWriteAsksToTryAgain) {
    struct Case {
        const char* label;
        QJsonObject reply;
        int answer;
        QString message;  // in the try-again box; empty: authorised, no box
    };
    // The permission only has to contain "write", in lower case: "readwrite" passes, "Write" does
    // not. In the refused case the server's own message takes the place of the fixed text.
    const Case cases[] = {
        {"read only", Reply("flickr.auth.checkToken", "<auth><perms>read</perms></auth>"),
         UserPrompt::kNo, "Not authorized to write."},
        {"case differs", Reply("flickr.auth.checkToken", "<auth><perms>Write</perms></auth>"),
         UserPrompt::kYes, "Not authorized to write."},
        {"refused", Failure("flickr.auth.checkToken", 98, "Invalid auth token"), UserPrompt::kYes,
         "Invalid auth token"},
        {"write among others",
         Reply("flickr.auth.checkToken", "<auth><perms>readwrite</perms></auth>"), UserPrompt::kNo,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Stored anew for each case, since answering Yes removes it.
        StoreAccount();
        prompt->entries.clear();
        prompt->answers = {c.answer};
        server->Script({c.reply});
        // Earlier cases have left getFrob requests in the log, so only the growth by one tells
        // that this case started over.
        const qsizetype frobsBefore = Calls("flickr.auth.getFrob").size();
        auto dialog = Shown(Open({Sample("one.jpg")}));
        if (c.message.isEmpty()) {
            ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
            EXPECT_TRUE(prompt->entries.isEmpty());
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return !prompt->entries.isEmpty(); }));
        EXPECT_EQ(prompt->entries[0].request.title, "Emulsor 5");
        EXPECT_EQ(prompt->entries[0].request.text,
                  "Failed to authenticate with Flickr.\n\n Message From Flickr: " + c.message +
                      "\nDo you want to try again?");
        EXPECT_EQ(prompt->entries[0].request.buttons, UserPrompt::kYes | UserPrompt::kNo);
        if (c.answer == UserPrompt::kYes) {
            // The user is forgotten and a new authorisation starts.
            ASSERT_TRUE(
                WaitFor([&] { return Calls("flickr.auth.getFrob").size() == frobsBefore + 1; }));
            EXPECT_TRUE(Preferences().FlickrToken().isEmpty());
            EXPECT_TRUE(dialog->isVisible());
        } else {
            // Only the dialog is given up. The stored token stays, to be checked again next time.
            ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }));
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_EQ(Preferences().FlickrToken(), "tok-1");
        }
        // Holds after either answer: without a confirmed write permission nothing can be uploaded.
        EXPECT_FALSE(Button(*dialog, "uploadButton")->isEnabled());
    }
}

// The two cases fail in different ways: the frob request gets a proper refusal in the body, the
// token request gets HTTP status 500 with a body that is no XML. Both must end in a critical box,
// a rejected dialog and no stored token.
TEST_F(ToFlickrDialogTest, AFailedFrobOrTokenRequestShowsItsErrorAndCloses) {
    struct Case {
        const char* label;
        QJsonArray replies;
        const char* text;
    };
    const Case cases[] = {
        {"frob",
         {Failure("flickr.auth.getFrob", 100, "Invalid API Key")},
         "There has been an error connecting to the Flickr servers."},
        {"token",
         {Reply("flickr.auth.getFrob", "<frob>F</frob>"),
          QJsonObject{{"match", "flickr.auth.getToken"}, {"status", 500}, {"body", "x"}}},
         "There has been an error authenticating to the Flickr servers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompt->entries.clear();
        prompt->answers = {UserPrompt::kOk};
        server->Script(c.replies);
        auto dialog = Shown(Open({Sample("one.jpg")}));
        ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }));
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // The error box is the last one. How many come before it depends on the case, because the
        // token case first passes the box that waits for the browser.
        const UserPrompt::Request& box = prompt->entries.last().request;
        EXPECT_EQ(box.title, "Error in Flickr Upload");
        EXPECT_EQ(box.icon, UserPrompt::Icon::kCritical);
        // Only the beginning and the marker are compared, since the details of the error follow
        // them.
        EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("Error from Flickr : ")) << box.text.toStdString();
        EXPECT_TRUE(Preferences().FlickrToken().isEmpty());
    }
}

TEST_F(ToFlickrDialogTest, OneFailedUploadIsOneSummaryLineAndTheOthersStillUpload) {
    StoreAccount();
    // The uploads go out in the files' order, so the refusal meets two.jpg, and three.jpg shows
    // that the run went on.
    server->Script(Authorised(false) +
                   QJsonArray{Reply("/services/upload/", Photoid(1)),
                              Failure("/services/upload/", 4, "Filesize was zero"),
                              Reply("/services/upload/", Photoid(3))});
    auto dialog = Shown(Open({Sample("one.jpg"), Sample("two.jpg"), Sample("three.jpg")}));
    ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
    // With the product tag off and nothing typed, the tags are really empty, without even the
    // blank that otherwise precedes the product tag.
    dialog->findChild<QCheckBox*>("autoTagBox")->setChecked(false);
    Button(*dialog, "uploadButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Done(*dialog); }));
    ASSERT_EQ(Calls("upload").size(), 3);
    // Without a photoset name, the group box or the product tag: no organizing, tags as typed.
    for (const QJsonObject& upload : Calls("upload")) {
        EXPECT_EQ(Param(upload, "tags"), "");
    }
    EXPECT_TRUE(Calls("flickr.photosets.create").isEmpty());
    EXPECT_TRUE(Calls("flickr.photosets.addPhoto").isEmpty());
    EXPECT_TRUE(Calls("flickr.groups.pools.add").isEmpty());
    // The failed upload is not reported while the dialog is open. The summary is there only after
    // the dialog has gone, and so does not interrupt the run.
    EXPECT_TRUE(prompt->entries.isEmpty());
    // After the run this button reads "Close", and pressing it accepts the dialog even though one
    // upload failed.
    Button(*dialog, "cancelButton")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    dialog.reset();
    ASSERT_EQ(prompt->entries.size(), 1);
    EXPECT_EQ(prompt->entries[0].request.title, "Emulsor: Upload Errors");
    EXPECT_EQ(prompt->entries[0].request.text,
              "Failed to upload photo two.jpg. Filesize was zero\n");
    EXPECT_TRUE(TemporaryEntries().isEmpty());
}

// Three files, of which one cannot be loaded and one cannot be rendered. Only one.jpg may reach
// the server, and the run still has to go through organizing to "Done".
TEST_F(ToFlickrDialogTest, FilesThatFailToLoadOrRenderUploadNothingAndTheRunStillEnds) {
    StoreAccount();
    server->Script(Authorised(false) + QJsonArray{Reply("/services/upload/", Photoid(5))});
    const QString broken = files_.path() + "/broken.tif";
    {
        // The inner block closes the file, so its bytes are on disk before the dialog loads it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the text contains a zero byte, at which a plain string would
        // stop after three bytes. 4 bytes of little-endian TIFF signature and 7 of "garbage" make
        // 11, so the file looks like a TIFF until it is decoded.
        file.write("II*\0garbage", 11);
    }
    const QList<int> ids = Open({Sample("one.jpg"), broken, Sample("unknown-mode.jpg")});
    ParameterSet unknownMode = EmptySettingsRecord();
    // This file loads normally; only its setting, a mode of 999, makes the render fail.
    unknownMode.insert(Key::FiMO, 999);
    host.SetFileParameters(ids[2], unknownMode);
    auto dialog = Shown(ids);
    ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
    // An existing photoset: the photo is added to it, none is created.
    auto* photoset = dialog->findChild<QComboBox*>("photosetBox");
    // The list must have arrived before the name is typed, because the name is turned into id 71
    // by comparing it with the entries.
    ASSERT_TRUE(WaitFor([&] { return photoset->count() == 2; }));
    photoset->lineEdit()->setText("Summer");
    Button(*dialog, "uploadButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Done(*dialog); }));
    const QList<QJsonObject> uploads = Calls("upload");
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(QFileInfo(uploads[0].value("photo_filename").toString()).fileName(), "one.jpg");
    // With nothing typed, the blank before the product tag stays.
    EXPECT_EQ(Param(uploads[0], "tags"), " \"Emulsor\"");
    EXPECT_TRUE(Calls("flickr.photosets.create").isEmpty());
    // An existing set takes no primary photo, so the single photo is added by a request of its
    // own, unlike the first photo of a new set.
    ASSERT_EQ(Calls("flickr.photosets.addPhoto").size(), 1);
    EXPECT_EQ(Param(Calls("flickr.photosets.addPhoto")[0], "photoset_id"), "71");
    EXPECT_EQ(Param(Calls("flickr.photosets.addPhoto")[0], "photo_id"), "5");
    // The renderer's own report names both files.
    ASSERT_EQ(prompt->entries.size(), 1);
    EXPECT_TRUE(prompt->entries[0].request.text.contains("broken.tif"));
    EXPECT_TRUE(prompt->entries[0].request.text.contains("unknown-mode.jpg"));
    dialog.reset();
    EXPECT_TRUE(TemporaryEntries().isEmpty());
}

// The editor's pixels come through ReadSourcePixels, which fails once by its result and once by an
// exception. Either way the user gets one box, nothing is uploaded and the bar still reaches
// "Done".
TEST_F(ToFlickrDialogTest, AnEditorImageThatCannotBeReadIsReportedAndTheRunEnds) {
    struct Case {
        const char* label;
        GreyHost::Read read;
        const char* report;
    };
    const Case cases[] = {
        {"read fails", GreyHost::Read::kFails, "Unable to read the image '"},
        {"out of memory", GreyHost::Read::kOutOfMemory, "Ran out of memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StoreAccount();
        server->Script(Authorised(false));
        prompt->entries.clear();
        host.RemoveFiles(host.FileIds());
        host.hostKind = 3;
        host.read = c.read;
        host.documentBounds = host.imageBounds = host.filterBounds = PixelRect(0, 0, 40, 30);
        // The log still holds what earlier cases sent, so the count must stay where it was.
        const qsizetype before = Calls("upload").size();
        auto dialog = Shown(Open({files_.path() + "/layer.psd"}));
        ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
        Button(*dialog, "uploadButton")->click();
        ASSERT_TRUE(WaitFor([&] { return Done(*dialog); }));
        EXPECT_EQ(Calls("upload").size(), before);
        ASSERT_EQ(prompt->entries.size(), 1);
        EXPECT_TRUE(prompt->entries[0].request.text.contains(c.report))
            << prompt->entries[0].request.text.toStdString();
    }
}

TEST_F(ToFlickrDialogTest, ATemporaryFolderThatCannotBeMadeUploadsNothing) {
    StoreAccount();
    server->Script(Authorised(false));
    // A plain file where the temporary folder should be.
    QTemporaryDir holder;
    const QString plain = holder.path() + "/not-a-folder";
    {
        // Opening for writing is enough to create the file, and the block closes it again.
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto dialog = Shown(Open({Sample("one.jpg")}));
    ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
    // Changed only now, after the sample, the server and the dialog exist, so the click is the
    // first to meet the unusable path. A folder cannot be made below a plain file, whatever the
    // user's rights.
    qputenv("TMPDIR", plain.toUtf8());
    Button(*dialog, "uploadButton")->click();
    ASSERT_TRUE(WaitFor([&] { return Done(*dialog); }));
    dialog.reset();
    EXPECT_TRUE(Calls("upload").isEmpty());
    // Counted after the dialog is gone, so a second box on closing, such as an upload summary,
    // would show up here.
    ASSERT_EQ(prompt->entries.size(), 1);
    EXPECT_TRUE(prompt->entries[0].request.text.startsWith(
        "Unable to create a temporary folder for the upload in '" + plain + "'"))
        << prompt->entries[0].request.text.toStdString();
    // The file in the way must be left as it was, not replaced by a folder.
    EXPECT_TRUE(QFileInfo(plain).isFile());
}

// Cancels when the second file starts to render.
class CancelledWhileRendering : public ToFlickrDialog {
public:
    using ToFlickrDialog::ToFlickrDialog;
    // index counts from 0, so 1 is the second file. The click is put off to the next turn of the
    // event loop, so it arrives while the render is under way and not from inside BeginFile. With
    // this as its context the call is dropped if the dialog goes first.
    void BeginFile(int index, const QString& path, const ParameterSet& parameters) override {
        ToFlickrDialog::BeginFile(index, path, parameters);
        if (index == 1) {
            QTimer::singleShot(0, this, [this] {
                findChild<QPushButton*>("cancelButton")->click();
                // Read right after the click, so it tells whether the window disappears at once or
                // only when the render has come to a stop.
                hiddenAtCancel = isHidden();
            });
        }
    }
    bool hiddenAtCancel = false;
};

TEST_F(ToFlickrDialogTest, CancelWhileRenderingStopsTheRunAndLeavesNoTemporary) {
    StoreAccount();
    server->Script(Authorised(false) +
                   QJsonArray{QJsonObject{{"match", "/services/upload/"}, {"stall", true}}});
    auto dialog = std::make_unique<CancelledWhileRendering>(
        nullptr, Open({Sample("one.jpg"), Sample("big.jpg", 2400, 1600), Sample("three.jpg")}));
    // exec() below does not return until the dialog closes, so WaitFor cannot be used; the timer
    // runs inside exec()'s own loop and presses the button from there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, dialog.get(), [&] {
        if (Button(*dialog, "uploadButton")->isEnabled()) {
            // Stopped before the click, because events are processed during the run and another
            // tick could press the button again.
            poll.stop();
            Button(*dialog, "uploadButton")->click();
        }
    });
    poll.start(20);
    QElapsedTimer clock;
    clock.start();
    // exec() comes back once the render has stopped, long before the upload the server stalls
    // for 20 s would end.
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(dialog->hiddenAtCancel);
    // The window is hidden anyway, so isVisible() would prove nothing; isHidden() shows that the
    // bar was hidden on its own account.
    EXPECT_TRUE(dialog->findChild<QProgressBar*>("progressBar")->isHidden());
    ASSERT_TRUE(WaitFor([&] { return Calls("upload").size() == 1; }));
    dialog.reset();
    // Gives a request that was still pending 200 ms to reach the server. The count must stay at
    // the one upload sent before the cancel.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(Calls("upload").size(), 1);
    EXPECT_TRUE(TemporaryEntries().isEmpty()) << TemporaryEntries().join(' ').toStdString();
}

TEST_F(ToFlickrDialogTest, CancelAgainstAStalledServerClosesAtOnce) {
    struct Case {
        const char* label;
        std::function<void(ToFlickrDialog&)> close;
    };
    // The three ways out have to behave alike: Escape and the close box must abort the run just as
    // the button does, not merely hide the window.
    const Case cases[] = {
        {"Cancel", [](ToFlickrDialog& d) { Button(d, "cancelButton")->click(); }},
        {"Escape", [](ToFlickrDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](ToFlickrDialog& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StoreAccount();
        // Scripted anew for each case, so every one finds a fresh reply that stalls.
        server->Script(Authorised(false) +
                       QJsonArray{QJsonObject{{"match", "/services/upload/"}, {"stall", true}}});
        const qsizetype before = Calls("upload").size();
        host.RemoveFiles(host.FileIds());
        auto dialog = Shown(Open({Sample("one.jpg"), Sample("two.jpg")}));
        ASSERT_TRUE(WaitFor([&] { return Button(*dialog, "uploadButton")->isEnabled(); }));
        Button(*dialog, "uploadButton")->click();
        // The first upload has reached the server and will not be answered, so the second file
        // stays waiting behind it.
        ASSERT_TRUE(WaitFor([&] { return Calls("upload").size() == before + 1; }));

        // Both files are rendered, the first upload is out: a known share moves the bar inside
        // that upload's 100, an unknown one leaves it where it is.
        auto* bar = dialog->findChild<QProgressBar*>("progressBar");
        EXPECT_GE(bar->value(), 200);
        // Called by name through the meta-object system. Dialog and test share a thread, so the
        // slot has run when the call returns. Two renders make 200, half of the running upload
        // adds 50: 250. With -1 the share is unknown and the bar stays at 250.
        QMetaObject::invokeMethod(dialog.get(), "uploadUpdateSlot", Q_ARG(int, 50));
        EXPECT_EQ(bar->value(), 250);
        QMetaObject::invokeMethod(dialog.get(), "uploadUpdateSlot", Q_ARG(int, -1));
        EXPECT_EQ(bar->value(), 250);

        QElapsedTimer clock;
        clock.start();
        c.close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(dialog->IsAborted());
        // Destroying the dialog is inside the measured time, so a destructor that waited for the
        // stalled upload would fail the test.
        dialog.reset();
        // At once: far inside the 20 s the server holds the upload.
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(TemporaryEntries().isEmpty());
        // The second file must not be sent once the first upload is given up.
        EXPECT_EQ(Calls("upload").size(), before + 1);
    }
}

// The account is stored, so a dialog that did not look at its key and secret first would send
// checkToken right away and leave a request in the log.
TEST_F(ToFlickrDialogTest, AnInstallationWithoutKeyOrSecretGivesOneBoxAndNoRequest) {
    for (const char* missing : {"ApiKey", "ApiSecret"}) {
        SCOPED_TRACE(missing);
        StoreAccount();
        prompt->entries.clear();
        // Replaces the settings the server wrote in SetUp; the dialog is made only afterwards.
        WriteInstallationSettings(QStringLiteral("[Endpoints]\nPhotoSharingRest=%1\n"
                                                 "PhotoSharingAuth=%1\nPhotoSharingUpload=%1\n"
                                                 "[PhotoSharing]\nApiKey=%2\nApiSecret=%3\n")
                                      .arg(server->Base(),
                                           QString(missing) == "ApiKey" ? "" : kTestApiKey,
                                           QString(missing) == "ApiSecret" ? "" : kTestApiSecret));
        auto dialog = Shown(Open({Sample("one.jpg")}));
        ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }));
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // A pause in which a second box or a late request could still turn up.
        WaitFor([] { return false; }, 300);
        ASSERT_EQ(prompt->entries.size(), 1);
        EXPECT_EQ(prompt->entries[0].request.icon, UserPrompt::Icon::kCritical);
        // The box must not quote the secret. This matters in the ApiKey case, where the secret is
        // configured.
        EXPECT_FALSE(prompt->entries[0].request.text.contains(kTestApiSecret));
        EXPECT_TRUE(server->Requests().isEmpty());
    }
}

TEST_F(ToFlickrDialogTest, TheJoinLinkPollsTheGroupListUntilTheUserIsAMember) {
    StoreAccount();
    // getGroups is answered three times: at the start with another group only, at the first poll
    // with an empty list, at the second with the test group. The empty list checks that polling
    // goes on after a reply without the group.
    server->Script(
        Authorised(false) +
        QJsonArray{
            Reply("flickr.groups.pools.getGroups", "<groups/>"),
            Reply("flickr.groups.pools.getGroups",
                  QStringLiteral("<groups><group nsid=\"%1\"/></groups>").arg(kTestGroupId))});
    auto dialog = Shown(Open({Sample("one.jpg")}));
    auto* join = dialog->findChild<QLabel*>("joinLabel");
    auto* group = dialog->findChild<QCheckBox*>("groupBox");
    ASSERT_TRUE(WaitFor([&] { return !join->isHidden(); }));
    EXPECT_TRUE(group->isHidden());
    // The group id is percent-encoded as a path segment, so "12345@N00" becomes "12345%40N00".
    const QString link = server->Base() + "/groups/" + QUrl::toPercentEncoding(kTestGroupId) + "/";
    EXPECT_TRUE(join->text().contains(link)) << join->text().toStdString();
    QElapsedTimer clock;
    clock.start();
    emit join->linkActivated(link);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0].toString(), link);
    // The request from the dialog's start is the first, so the second is the first poll. Polls
    // come about 2 s apart; the limits of 1900 and 3800 ms for one and two of them allow for some
    // inexact timing.
    ASSERT_TRUE(WaitFor([&] { return Calls("flickr.groups.pools.getGroups").size() == 2; }));
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_TRUE(group->isHidden());
    ASSERT_TRUE(WaitFor([&] { return !group->isHidden(); }));
    EXPECT_GE(clock.elapsed(), 3800);
    EXPECT_TRUE(join->isHidden());
    // Once a member, the poll ends.
    WaitFor([] { return false; }, 2300);
    EXPECT_EQ(Calls("flickr.groups.pools.getGroups").size(), 3);
}

}  // namespace
