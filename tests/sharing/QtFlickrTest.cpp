// The photo-sharing client against the loopback service: signed calls, the authorisation page's
// address, multipart uploads, replies and their errors, request ids and upload progress.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "SharingTestSupport.h"
#include "sharing/QtFlickr.h"
#include "sharing/QtFlickrPrivate.h"
#include "system/InstallationSettings.h"

namespace {

using Args = QMap<QString, QString>;

// Runs the photo-sharing client against a SharingServer on the loopback. A typical test sends a
// call through `client`, waits in a Collector for requestFinished, and then checks both the result
// and the request as the server recorded it. Replies other than the default are queued with Script
// before the call that is to receive them. Results arrive only while a test turns the event loop,
// so every check of a reply has to follow a wait. QtFlickrPrivate is used directly for the
// transfer timeouts and the progress arithmetic.
struct Finished {
    int requestId = 0;
    QtfResponse response;
    QtfError error;
    void* userData = nullptr;
};

// Collects requestFinished and waits (bounded) for a number of them.
class Collector {
public:
    explicit Collector(QtFlickr& client) {
        // With context_ as the receiver, Qt drops the connection when the collector is destroyed,
        // so the lambda can't run with a dangling `this`.
        QObject::connect(&client, &QtFlickr::requestFinished, &context_,
                         [this](int id, QtfResponse response, QtfError error, void* data) {
                             finished.append({id, response, error, data});
                         });
    }
    // `count` is the total since the collector was made, not the number of new results, so callers
    // add to what they already have. Returns false when the time runs out first.
    bool WaitFor(int count, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (finished.size() < count && !deadline.hasExpired()) {
            // Network replies and the signal are delivered by the event loop, so waiting without
            // turning it would never see a result.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return finished.size() >= count;
    }
    // In order of arrival, which can differ from the order of sending. requestId tells which call
    // an entry belongs to.
    QList<Finished> finished;

private:
    QObject context_;
};

class QtFlickrTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharingApp();
        server = std::make_unique<SharingServer>();
        // A fatal failure in SetUp skips the test body but not TearDown, which copes because
        // resetting an empty pointer does nothing.
        ASSERT_TRUE(server->Started());
        client = std::make_unique<QtFlickr>(PhotoSharingApiKey(), PhotoSharingApiSecret());
        collector = std::make_unique<Collector>(*client);
    }
    // Takes things down in reverse order, so that the client is gone before the server it talks
    // to.
    void TearDown() override {
        collector.reset();
        client.reset();
        server.reset();
        // Clears the stored settings. Otherwise the closed port written by the refused-connection
        // test would still be configured for the next one.
        WriteInstallationSettings({});
    }
    // The last request the server saw.
    QJsonObject Last() const {
        const QList<QJsonObject> requests = server->Requests();
        // Without a request this is an empty object, so that the expectations fail on missing
        // values where last() on an empty list would be invalid.
        return requests.isEmpty() ? QJsonObject{} : requests.last();
    }
    // Values that aren't strings become empty text. The result is sorted by name, so comparisons
    // don't depend on the order of sending, which QueryNames checks.
    static Args Params(const QJsonObject& request) {
        Args params;
        const QJsonObject object = request.value("params").toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            params.insert(it.key(), it.value().toString());
        }
        return params;
    }

    std::unique_ptr<SharingServer> server;
    std::unique_ptr<QtFlickr> client;
    std::unique_ptr<Collector> collector;
};

// The names of a raw query in the order they were sent.
QStringList QueryNames(const QString& query) {
    QStringList names;
    // Works on the encoded text: an "&" inside a value is still "%26" here and doesn't split it.
    for (const QString& pair : query.split('&')) {
        names.append(pair.section('=', 0, 0));
    }
    return names;
}

TEST_F(QtFlickrTest, SignedCallsAreVerifiedByTheServiceAsGetAndAsPost) {
    struct Case {
        const char* label;
        // An empty token means that the request carries no auth_token at all, as the expected
        // arguments of the first and last case show.
        QString token;
        QtfCall call;
        Args expected;  // what the service must read, less api_sig
    };
    const QString key = kTestApiKey;
    // The second case passes "other.method" and "evil" as arguments, yet the service must read the
    // method of the call and the client's own key. The last case needs full encoding: in "a+b &
    // c=d 100%" a bare plus would be read as a blank and a bare "&" would start a new argument. An
    // empty value is sent too.
    const Case cases[] = {
        {"no arguments, no token",
         {},
         {"flickr.auth.getFrob", {}},
         {{"api_key", key}, {"method", "flickr.auth.getFrob"}}},
        {"method and api_key arguments are replaced",
         "tok-1",
         {"flickr.photosets.getList",
          {{"method", "other.method"}, {"api_key", "evil"}, {"a", "1"}}},
         {{"a", "1"},
          {"api_key", key},
          {"auth_token", "tok-1"},
          {"method", "flickr.photosets.getList"}}},
        {"titles and tags outside Latin-1",
         "tok-2",
         {"flickr.photosets.create",
          {{"title", QString::fromUtf8("東京の夜 — Zürich 🌃")},
           {"tags", QString::fromUtf8("夜景 film")}}},
         {{"api_key", key},
          {"auth_token", "tok-2"},
          {"method", "flickr.photosets.create"},
          {"tags", QString::fromUtf8("夜景 film")},
          {"title", QString::fromUtf8("東京の夜 — Zürich 🌃")}}},
        {"reserved characters and blanks",
         {},
         {"flickr.photos.addTags",
          {{"tags", "a+b & c=d 100%"}, {"x y", " lead+trail "}, {"empty", ""}}},
         {{"api_key", key},
          {"empty", ""},
          {"method", "flickr.photos.addTags"},
          {"tags", "a+b & c=d 100%"},
          {"x y", " lead+trail "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        client->SetToken(c.token);
        // The collector keeps its results across cases. In the third case four are already there,
        // so the get is awaited as the fifth and the post as the sixth.
        const qsizetype before = collector->finished.size();
        client->Get(c.call, {});
        ASSERT_TRUE(collector->WaitFor(before + 1));
        // Has to be read before the post goes out, since Last would then return the post.
        const QJsonObject get = Last();
        client->Post(c.call, {});
        ASSERT_TRUE(collector->WaitFor(before + 2));
        const QJsonObject post = Last();

        EXPECT_EQ(get.value("method").toString(), "GET");
        EXPECT_EQ(get.value("path").toString(), "/services/rest/");
        EXPECT_TRUE(get.value("sig_ok").toBool()) << get.value("query").toString().toStdString();
        EXPECT_TRUE(post.value("sig_ok").toBool()) << post.value("body").toString().toStdString();
        Args seen = Params(get);
        // take also removes the signature from the map, so that what is left can be compared as a
        // whole.
        EXPECT_FALSE(seen.take("api_sig").isEmpty());
        EXPECT_EQ(seen, c.expected);

        // Names ascending, api_sig last; the post's body is the get's query.
        QStringList names = QueryNames(get.value("query").toString());
        // takeLast checks the final name and drops it. The names before it must already be in
        // ascending order.
        EXPECT_EQ(names.takeLast(), "api_sig");
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(names, sorted);
        EXPECT_EQ(post.value("body").toString(), get.value("query").toString());
        EXPECT_EQ(post.value("content_type").toString(), "application/x-www-form-urlencoded");
        EXPECT_EQ(collector->finished.last().error.code, 0);
    }
}

TEST_F(QtFlickrTest, TheSignatureIsTheDigestOfSecretNamesAndValues) {
    client->Get({"flickr.auth.getFrob", {}}, {});
    ASSERT_TRUE(collector->WaitFor(1));
    // The signed text is the secret followed by each name and its value in ascending order of
    // name, with no separators: secret, "api_key", the key, "method", "flickr.auth.getFrob".
    const QByteArray text =
        QByteArray(kTestApiSecret) + "api_key" + kTestApiKey + "methodflickr.auth.getFrob";
    EXPECT_EQ(Params(Last()).value("api_sig"),
              QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

TEST_F(QtFlickrTest, TheLoginAddressIsSignedAndSendsNothing) {
    // The frob contains "&perms=delete" on purpose. Pasted in without encoding, it would add a
    // second perms argument and ask for more than "write".
    const QUrl url = client->GetLoginUrl("72157-frob&perms=delete", "write");
    // Building the address is pure computation; the first request comes from the browser's visit
    // below.
    EXPECT_TRUE(server->Requests().isEmpty());
    EXPECT_EQ(url.path(), "/services/auth/");
    // Here perms comes before frob, unlike the ascending order of the signed calls. The service
    // still accepts the signature, so the order of sending and the order of signing are separate
    // matters.
    EXPECT_EQ(QueryNames(url.query(QUrl::FullyEncoded)),
              (QStringList{"api_key", "perms", "frob", "api_sig"}));

    // The browser's visit, as the service sees it.
    QNetworkAccessManager browser;
    QNetworkReply* reply = browser.get(QNetworkRequest(url));
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The wait runs the event loop, without which the visit would never be made.
    ASSERT_TRUE(done.wait(10000));
    delete reply;
    const QJsonObject visit = Last();
    EXPECT_EQ(visit.value("path").toString(), "/services/auth/");
    EXPECT_TRUE(visit.value("sig_ok").toBool());
    const Args expected{
        {"api_key", kTestApiKey}, {"frob", "72157-frob&perms=delete"}, {"perms", "write"}};
    Args seen = Params(visit);
    seen.remove("api_sig");
    EXPECT_EQ(seen, expected);
}

TEST_F(QtFlickrTest, UploadsAndReplacementsAreSignedMultipartBodies) {
    QTemporaryDir folder;
    const QString photo = folder.filePath(QString::fromUtf8("a photo ü.jpg"));
    QByteArray bytes;
    // Adding i / 256 shifts the pattern by one in every block of 256 bytes: byte 0 is 0, byte 256
    // is 1. Neighbouring blocks therefore differ, and one that is lost or doubled changes the
    // digest.
    for (int i = 0; i < 70000; ++i) {
        bytes.append(
            static_cast<char>((i * 7 + i / 256) & 0xff));  // every byte value, CR and LF too
    }
    {
        // The enclosing block closes the file, so that all bytes are written before the upload
        // reads it.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();

    client->SetToken("tok-up");
    // The title has characters outside Latin-1 and a plus sign, the tags have quotation marks. In
    // a multipart body they must arrive as they are, without the encoding of a query.
    const Args args{{"title", QString::fromUtf8("富士山 + sky")},
                    {"tags", "film \"emulsor\""},
                    {"is_public", "1"}};
    client->Upload({photo, {}, args}, {});
    ASSERT_TRUE(collector->WaitFor(1));
    const QJsonObject upload = Last();
    // The second member makes the difference: empty, it means a new upload, while a photo id sends
    // the request to the replace path and adds a photo_id part.
    client->Upload({photo, "5551212", args}, {});
    ASSERT_TRUE(collector->WaitFor(2));
    const QJsonObject replace = Last();
    EXPECT_EQ(collector->finished[1].error.code, 0);

    EXPECT_EQ(upload.value("path").toString(), "/services/upload/");
    EXPECT_EQ(replace.value("path").toString(), "/services/replace/");
    // The arguments come in ascending order, then api_sig, and the file last. For a replacement
    // photo_id is sorted in between is_public and tags.
    const QStringList uploadParts{"api_key", "auth_token", "is_public", "tags",
                                  "title",   "api_sig",    "photo"};
    const QStringList replaceParts{"api_key", "auth_token", "is_public", "photo_id",
                                   "tags",    "title",      "api_sig",   "photo"};
    EXPECT_EQ(upload.value("part_names").toVariant().toStringList(), uploadParts);
    EXPECT_EQ(replace.value("part_names").toVariant().toStringList(), replaceParts);
    EXPECT_EQ(Params(replace).value("photo_id"), "5551212");
    for (const QJsonObject& request : {upload, replace}) {
        EXPECT_TRUE(request.value("sig_ok").toBool());
        EXPECT_EQ(request.value("parse_error").toString(), "");
        EXPECT_TRUE(request.value("boundary_ok").toBool())
            << request.value("boundary").toString().toStdString();
        EXPECT_TRUE(request.value("starts_ok").toBool());
        EXPECT_TRUE(request.value("closing_ok").toBool());
        // Comparing digests covers the whole content, including the CR and LF bytes that could be
        // taken for the edge of a part.
        EXPECT_EQ(request.value("photo_md5").toString(), md5);
        // The file's own name, never the folders it lies in.
        EXPECT_EQ(request.value("photo_filename").toString(), QString::fromUtf8("a photo ü.jpg"));
        EXPECT_EQ(request.value("photo_content_type").toString(), "image/jpeg");
        EXPECT_EQ(request.value("host").toString(), kTestUploadHost);
        EXPECT_EQ(Params(request).value("title"), QString::fromUtf8("富士山 + sky"));
        // The path already says what is to be done, so a method argument would be one too many in
        // the signed set.
        EXPECT_FALSE(Params(request).contains("method"));
    }
    // Both requests carry the same file and nearly the same arguments, so the boundary can't be a
    // constant.
    EXPECT_NE(upload.value("boundary"), replace.value("boundary"));
}

TEST_F(QtFlickrTest, AnUploadWithoutTokenOrFileIsStillSentSigned) {
    QTemporaryDir folder;
    // No token was set on this client and the file doesn't exist. Neither stops the request, so a
    // caller that wants an error for a missing file has to check before the call.
    client->Upload({folder.filePath("missing.jpg"), {}, {{"title", "t"}}}, {});
    ASSERT_TRUE(collector->WaitFor(1));
    const QJsonObject upload = Last();
    EXPECT_TRUE(upload.value("sig_ok").toBool());
    // The default of -1 separates a request without a recorded size from one whose photo part is
    // really empty.
    EXPECT_EQ(upload.value("photo_size").toInt(-1), 0);
    EXPECT_EQ(upload.value("part_names").toVariant().toStringList(),
              (QStringList{"api_key", "title", "api_sig", "photo"}));
}

TEST_F(QtFlickrTest, RepliesBecomeElementsAndErrors) {
    struct Element {
        const char* name;
        const char* value;
        Args attrs;
    };
    struct Case {
        const char* label;
        QJsonObject reply;
        QtfElementRequests requests;
        int code;
        const char* message;      // nullptr: any non-empty text
        QList<Element> elements;  // in the response's order
    };
    // Maps an element name to the attributes wanted from it, separated by commas. A wanted
    // attribute that is absent gives an empty text, as primary does for the second photoset. An
    // empty list still gives one entry with an empty name, hence the {"", ""} in the expected
    // attributes.
    const QtfElementRequests photoset{{"photoset", "id,primary"}, {"title", ""}};
    // The codes come from three places: 1001 when the transfer failed, 1002 when the body could
    // not be read as an RSP document, and otherwise the service's own code, such as 5. A code that
    // is no number, such as "x9", becomes 0 while its message is kept. Elements read before the
    // XML breaks off survive; those of a failed reply don't.
    const Case cases[] = {
        {"one requested element",
         {{"body", "<rsp stat=\"ok\"><frob>746563215463214621</frob></rsp>"}},
         {{"frob", ""}},
         0,
         "No Errors",
         {{"frob", "746563215463214621", {{"", ""}}}}},
        {"same name twice, last read first; children of a requested element are scanned",
         {{"body",
           "<?xml version=\"1.0\" encoding=\"utf-8\" ?><rsp stat=\"ok\"><photosets>"
           "<photoset id=\"1\" primary=\"11\"><title>First</title></photoset>"
           "<photoset id=\"2\"><title>Zweite &amp; 二</title></photoset>"
           "<other><title>Third</title></other></photosets></rsp>"}},
         photoset,
         0,
         "No Errors",
         {{"photoset", "", {{"id", "2"}, {"primary", ""}}},
          {"photoset", "", {{"id", "1"}, {"primary", "11"}}},
          {"title", "Third", {{"", ""}}},
          {"title", "Zweite & 二", {{"", ""}}},
          {"title", "First", {{"", ""}}}}},
        {"stat fail with code 5",
         {{"body",
           "<rsp stat=\"fail\"><frob>x</frob><err code=\"5\" msg=\"User not "
           "found\"><frob/></err></rsp>"}},
         {{"frob", ""}},
         5,
         "User not found",
         {}},
        {"fail without err",
         {{"body", "<rsp stat=\"fail\"><frob>x</frob></rsp>"}},
         {{"frob", ""}},
         0,
         "No Errors",
         {}},
        {"fail with a code that is no number",
         {{"body", "<rsp stat=\"fail\"><err code=\"x9\" msg=\"Odd\"/></rsp>"}},
         {},
         0,
         "Odd",
         {}},
        {"first element not rsp",
         {{"body", "<html><rsp stat=\"ok\"><frob>x</frob></rsp></html>"}},
         {{"frob", ""}},
         1002,
         "The file is not an RSP file.",
         {}},
        {"truncated XML keeps what was read",
         {{"body", "<rsp stat=\"ok\"><frob>abc</frob><user id=\"9\""}},
         {{"frob", ""}},
         1002,
         nullptr,
         {{"frob", "abc", {{"", ""}}}}},
        {"not well-formed", {{"body", "<rsp stat=\"ok\"><a></b></rsp>"}}, {}, 1002, nullptr, {}},
        {"empty body", {{"body", ""}}, {}, 1002, nullptr, {}},
        {"HTTP 500",
         {{"status", 500}, {"body", "<rsp stat=\"ok\"><frob>x</frob></rsp>"}},
         {{"frob", ""}},
         1001,
         nullptr,
         {}},
        {"cut-short body",
         {{"cut", "<rsp stat=\"ok\"><frob>x</fr"}},
         {{"frob", ""}},
         1001,
         nullptr,
         {}},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server->Script(QJsonArray{c.reply});
        // Its address serves as the user data. It has to live until the reply is in, which holds
        // because the wait is in the same round of the loop.
        int marker = 0;
        const int id = client->Get({"flickr.test.echo", {}}, c.requests, &marker);
        // The collector isn't emptied between cases, so the number awaited grows by one with each.
        ASSERT_TRUE(collector->WaitFor(++sent));
        const Finished& f = collector->finished.last();
        EXPECT_EQ(f.requestId, id);
        EXPECT_EQ(f.userData, &marker);
        EXPECT_EQ(f.error.code, c.code);
        if (c.message) {
            EXPECT_EQ(f.error.message, QString::fromUtf8(c.message));
        } else {
            EXPECT_FALSE(f.error.message.isEmpty());
            // Without an expected wording the message must at least not be the text used for
            // success.
            EXPECT_NE(f.error.message, "No Errors");
        }
        QList<std::pair<QString, QtfElement>> got;
        // Names come in ascending order, and entries of the same name with the newest first, so
        // the photoset with id 2 precedes the one with id 1.
        for (auto it = f.response.elements.cbegin(); it != f.response.elements.cend(); ++it) {
            got.append({it.key(), it.value()});
        }
        // Fatal, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(got.size(), c.elements.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.elements[i].name) << i;
            EXPECT_EQ(got[i].second.value, QString::fromUtf8(c.elements[i].value)) << i;
            EXPECT_EQ(got[i].second.attrs, c.elements[i].attrs) << i;
        }
    }
}

TEST_F(QtFlickrTest, ARefusedConnectionIsANetworkError) {
    // Listening and closing again yields a port number that was free a moment ago, so nothing
    // should answer there.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    WriteInstallationSettings(
        QStringLiteral("[Endpoints]\nPhotoSharingRest=http://127.0.0.1:%1\n").arg(port));
    // A client of its own, made after the settings were written. The one of the fixture was set up
    // while the address of the running server applied.
    QtFlickr refused(kTestApiKey, kTestApiSecret);
    Collector seen(refused);
    refused.Get({"flickr.auth.getFrob", {}}, {{"frob", ""}});
    ASSERT_TRUE(seen.WaitFor(1));
    // A refused connection has the same code as a failed HTTP reply, so the code alone doesn't
    // tell whether the service was reached.
    EXPECT_EQ(seen.finished[0].error.code, 1001);
    EXPECT_FALSE(seen.finished[0].error.message.isEmpty());
    EXPECT_TRUE(seen.finished[0].response.elements.isEmpty());
}

TEST_F(QtFlickrTest, RepliesAreBoundedInSizeAndTime) {
    // Blanks after the document: a body just under the bound is read, one over it is cut off.
    server->Script({QJsonObject{{"body", "<rsp stat=\"ok\"><frob>f</frob></rsp>"},
                                {"pad", 8 * 1024 * 1024 - 200}},
                    QJsonObject{{"body", "<rsp stat=\"ok\"><frob>f</frob></rsp>"},
                                {"pad", 8 * 1024 * 1024 + 1}}});
    client->Get({"flickr.auth.getFrob", {}}, {{"frob", ""}});
    ASSERT_TRUE(collector->WaitFor(1));
    // The document has 35 bytes. With 8388408 blanks the body comes to 8388443 bytes, 165 below
    // the bound of 8388608.
    EXPECT_EQ(collector->finished[0].error.code, 0);
    EXPECT_EQ(collector->finished[0].response.elements.value("frob").value, "f");
    client->Get({"flickr.auth.getFrob", {}}, {{"frob", ""}});
    ASSERT_TRUE(collector->WaitFor(2));
    // With 8388609 blanks the padding alone exceeds the bound. The result has no elements,
    // although the document itself was complete long before the limit.
    EXPECT_EQ(collector->finished[1].error.code, 1001);
    EXPECT_EQ(collector->finished[1].error.message,
              "The reply of the service is larger than 8 MB.");
    EXPECT_TRUE(collector->finished[1].response.elements.isEmpty());

    // Every kind of request gives up on a connection that goes quiet.
    QtFlickrPrivate part(client.get(), kTestApiKey, kTestApiSecret);
    part.Send({"flickr.auth.getFrob", {}}, {}, nullptr, false);
    part.Send({"flickr.auth.getFrob", {}}, {}, nullptr, true);
    part.Upload({"/nonexistent.jpg", {}, {}}, {}, nullptr);
    // The event loop hasn't run since the three requests were sent, so none of them can have
    // finished and left the list.
    ASSERT_EQ(part.pendingRequests.size(), 3);
    for (auto it = part.pendingRequests.cbegin(); it != part.pendingRequests.cend(); ++it) {
        // The limit is in milliseconds, so one minute without any data ends the transfer.
        EXPECT_EQ(it.key()->request().transferTimeout(), 60000);
    }
    // Two results from before plus these three make five: the private part reports through the
    // client's signal. The wait also keeps `part` alive until its replies are in.
    ASSERT_TRUE(collector->WaitFor(5));
}

TEST_F(QtFlickrTest, RequestIdsCountAcrossKindsAndRepliesFinishAsTheyArrive) {
    // The length of the stall is a start option, so the server of the fixture has to be replaced.
    // The client is made anew for it, and its ids begin at 1 again.
    server.reset();
    // A stall of 1.5 seconds leaves the other two requests time to finish first and stays well
    // inside the 10 seconds of WaitFor.
    server = std::make_unique<SharingServer>(QStringList{"--stall-ms", "1500"});
    ASSERT_TRUE(server->Started());
    client = std::make_unique<QtFlickr>(PhotoSharingApiKey(), PhotoSharingApiSecret());
    collector = std::make_unique<Collector>(*client);
    server->Script(QJsonArray{QJsonObject{{"stall", true}}});
    QTemporaryDir folder;
    int first = 0;
    int second = 0;
    int third = 0;
    // Get, Post and Upload draw from one counter, so an id is unique within the client whatever
    // the kind of request.
    EXPECT_EQ(client->Get({"flickr.a", {}}, {}, &first), 1);
    // The stalled request must be the server's first before the others go out.
    QDeadlineTimer deadline(10000);
    while (server->Requests().isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(client->Post({"flickr.b", {}}, {}, &second), 2);
    EXPECT_EQ(client->Upload({folder.filePath("none.jpg"), {}, {}}, {}, &third), 3);
    ASSERT_TRUE(collector->WaitFor(3));
    EXPECT_EQ(collector->finished[2].requestId, 1);
    EXPECT_EQ(collector->finished[2].userData, &first);
    // The two unstalled requests may finish in either order, so they are matched by id and not by
    // position.
    for (const Finished& f : collector->finished.mid(0, 2)) {
        EXPECT_EQ(f.userData, f.requestId == 2 ? static_cast<void*>(&second) : &third);
        EXPECT_EQ(f.error.code, 0);
    }
}

TEST_F(QtFlickrTest, DestroyingTheClientDropsRequestsInFlight) {
    server->Script(QJsonArray{QJsonObject{{"stall", true}}});
    client->Get({"flickr.a", {}}, {});
    QDeadlineTimer deadline(10000);
    // Waits until the server has the request. Otherwise the client might be destroyed before
    // anything was sent, and the test would show nothing about a call in flight.
    while (server->Requests().isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    client.reset();
    // Turns the event loop for another 300 ms, so that a result still delivered after the client
    // is gone would be noticed.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(collector->finished.isEmpty());
}

TEST(QtFlickrProgress, PercentOfTheBodySentOrUnknown) {
    SharingApp();
    struct Case {
        qint64 sent;
        qint64 total;
        int percent;
    };
    // Without a positive total the answer is -1, even for 0 of 0. Otherwise the share is rounded
    // to the nearest percent: 1 of 3 gives 33, 2 of 3 gives 67, and 1 of 200, exactly half a
    // percent, goes up to 1.
    const Case cases[] = {
        {0, -1, -1}, {500, -1, -1}, {50, 100, 50}, {0, 1000, 0}, {1000, 1000, 100},
        {1, 3, 33},  {2, 3, 67},    {1, 200, 1},   {0, 0, -1},
    };
    QtFlickr client(kTestApiKey, kTestApiSecret);
    QtFlickrPrivate part(&client, kTestApiKey, kTestApiSecret);
    QList<int> seen;
    QObject::connect(&client, &QtFlickr::uploadProgress,
                     [&seen](int percent) { seen.append(percent); });
    for (const Case& c : cases) {
        seen.clear();
        part.uploadProgress(c.sent, c.total);
        // An unknown total has to be signalled as well, once per call, and not be passed over in
        // silence.
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0], c.percent) << c.sent << "/" << c.total;
    }
}

TEST_F(QtFlickrTest, AnUploadReportsItsProgressUpToTheWholeBody) {
    QTemporaryDir folder;
    const QString photo = folder.filePath("big.jpg");
    {
        // The block ends the life of the file object, which writes out its buffer before the
        // upload opens the same path.
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2 * 1024 * 1024, 'x'));
    }
    QList<int> seen;
    QObject::connect(client.get(), &QtFlickr::uploadProgress,
                     [&seen](int percent) { seen.append(percent); });
    client->Upload({photo, {}, {}}, {});
    ASSERT_TRUE(collector->WaitFor(1));
    // The network layer ends with a report of no total, which reads as unknown.
    seen.removeAll(-1);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), 100);
    // Equal neighbours count as sorted, so the same percentage may be reported more than once, but
    // it must not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
