#pragma once
// The working part of QtFlickr: signing, request building, the requests in flight and the reply
// parser. Emits through its owner.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QXmlStreamReader>

#include "sharing/QtFlickr.h"

class QNetworkAccessManager;
class QNetworkReply;

struct QtfPendingRequest {
    void* userData = nullptr;
    QtfElementRequests requests;
    int requestId = 0;
};

class QtFlickrPrivate : public QObject {
    Q_OBJECT

public:
    QtFlickrPrivate(QtFlickr* owner, const QString& apiKey, const QString& apiSecret);
    ~QtFlickrPrivate() override;

    // MD5 over the secret and every name and value in ascending name order, as UTF-8.
    QString Signature(const QMap<QString, QString>& params) const;
    // name=value pairs in ascending name order, percent-encoded, then "api_sig".
    QByteArray SignedQuery(const QtfCall& call) const;
    int Send(const QtfCall& call, const QtfElementRequests& requests, void* userData, bool post);
    int Upload(const QtfUploadItem& item, const QtfElementRequests& requests, void* userData);
    // Ends the reply as a network error once its body grows past the size every reply keeps to.
    void BoundReply(QNetworkReply* reply);
    // Fills the current elements and error from an "rsp" document.
    void ParseBody(const QByteArray& body, const QtfElementRequests& requests);

    QString token;
    QString apiKey;
    QString apiSecret;
    QString restEndpoint;
    QString authEndpoint;
    QString uploadEndpoint;
    QString uploadHost;
    QNetworkAccessManager* networkManager = nullptr;
    QXmlStreamReader xml;
    QtfResponse currentElements;
    QtfError currentError;
    QHash<QNetworkReply*, QtfPendingRequest> pendingRequests;
    QtFlickr* owner = nullptr;
    int lastRequestId = 0;

public slots:
    void replyFinished(QNetworkReply* reply);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
};
