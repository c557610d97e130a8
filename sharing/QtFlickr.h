#pragma once
// QtFlickr: the client of the photo-sharing service's web API. It signs REST calls, the
// authorisation page's address and multipart photo uploads with the application's shared
// secret, sends them through one network access manager, and hands each reply back as the
// elements the caller asked for and an error record, with the caller's request id and user data.
// It knows no particular API method: the caller names the method, its arguments and the reply
// elements and attributes it wants.
//
// Addresses: the REST, authorisation and upload endpoints and the upload's "Host" header are
// installation settings (system/InstallationSettings.h), read when the client is made; the paths
// "/services/rest/", "/services/auth/" and "/services/upload/" or "/services/replace/" are the
// service's. Signed texts and multipart bodies are UTF-8; names and values in queries are
// percent-encoded here, so "+", "&", "=" and "%" reach the service as they are.
//
// Errors: every Get, Post and Upload ends in exactly one requestFinished. Code 0 "No Errors" is
// success; 1001 is a network failure (HTTP error statuses included) with the network layer's
// text; 1002 a reply that is not a well-formed "rsp" document; any other code is the service's
// own. There are no retries. Every reply is bounded: a body over 8 MB, or a connection that
// transfers nothing for 60 s, ends the request as a network error (1001).
//
// GUI thread only. Destroying the client drops the requests still in flight without signals.

#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class QtFlickrPrivate;

struct QtfCall {
    QString method;
    QMap<QString, QString> args;
};

struct QtfUploadItem {
    QString file;     // local path of the JPEG file to send
    QString photoId;  // empty for a new photo, else the photo whose image is replaced
    QMap<QString, QString> args;
};

// Reply element name -> comma-separated attribute names to read from it (may be empty).
using QtfElementRequests = QMap<QString, QString>;

struct QtfElement {
    QString value;
    QMap<QString, QString> attrs;
};

// The elements of one reply; among entries of one name, the one read last comes first.
struct QtfResponse {
    QMultiMap<QString, QtfElement> elements;
};

struct QtfError {
    int code = 0;
    QString message = QStringLiteral("No Errors");
};

Q_DECLARE_METATYPE(QtfResponse)
Q_DECLARE_METATYPE(QtfError)

class QtFlickr : public QObject {
    Q_OBJECT

public:
    QtFlickr(const QString& apiKey, const QString& apiSecret, QObject* parent = nullptr);
    ~QtFlickr() override;

    // Sent as "auth_token" with every later request; an empty text sends none.
    void SetToken(const QString& token);

    // The signed address of the authorisation page; sends nothing.
    QUrl GetLoginUrl(const QString& frob, const QString& perms) const;

    // Signed REST calls, as an HTTP GET or as a form POST; answer the request id.
    int Get(const QtfCall& call, const QtfElementRequests& requests, void* userData = nullptr);
    int Post(const QtfCall& call, const QtfElementRequests& requests, void* userData = nullptr);

    // A signed multipart upload, or a replacement when the item has a photo id.
    int Upload(const QtfUploadItem& item, const QtfElementRequests& requests,
               void* userData = nullptr);

signals:
    void requestFinished(int requestId, QtfResponse response, QtfError error, void* userData);
    // Percent of the upload body sent, 0 to 100; -1 when the network layer gives no total.
    void uploadProgress(int percent);

private:
    friend class QtFlickrPrivate;
    std::unique_ptr<QtFlickrPrivate> d;
};
