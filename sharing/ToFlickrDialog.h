#pragma once
// ToFlickrDialog: the modal dialog behind the editor window's photo-sharing button. It
// authorises the user with the service (frob, browser page, token), lists the user's photosets
// and the maker's group membership, renders the chosen images with their settings through the
// file renderer (it is the renderer's delegate), writes each result into its own private
// temporary folder and uploads the files one at a time while the next one renders. After the
// uploads the photos go into the chosen photoset (created when new) and the group pool.
//
// Progress: one bar over the whole run; every file adds 100 when it is rendered and 100 when
// its upload is answered, so the run is over when the bar reaches files x 200. A file that
// cannot be loaded, rendered or saved adds both at once and uploads nothing.
//
// Errors: authorisation errors are shown at once; upload and photoset errors are collected and
// shown in one box when the dialog goes away. An installation without the service's key or
// secret gets one box and no request.
//
// Boxes go through the current UserPrompt, web pages through QDesktopServices. The options
// live in the "Flickr" preference group and are stored at destruction. GUI thread only; the
// renderer's nested event loop lets replies arrive while a file renders.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "render/Renderer.h"
#include "sharing/QtFlickr.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

class ToFlickrDialog : public QDialog, public RenderAndSaveToDiskDelegate {
    Q_OBJECT

public:
    // ids: the images to upload. The caller runs exec() and destroys the dialog afterwards.
    ToFlickrDialog(QWidget* parent, const QList<int>& ids);
    // Stores the options and shows the collected errors; removes the temporary folder.
    ~ToFlickrDialog() override;

    // Stops a run under way like Cancel does (also Escape and a zero-delay close).
    void reject() override;

    bool IsAborted() override;
    bool BeginBatch(const QStringList& paths) override;
    void BeginFile(int index, const QString& path, const ParameterSet& parameters) override;
    std::shared_ptr<VLImageBuffer> LoadInput(QString& errors, ::PixelLayout& layout,
                                             PixelRect& sourceRect, PixelRect& imageRect,
                                             PixelRect& renderRect) override;
    int OutputLongSide() override;
    void SaveOutput(const std::shared_ptr<VLImageBuffer>& output, VLResult result,
                    QString& errors) override;
    void ShowErrors(const QString& errors) override;
    QString OutputPathFor(const QString& inputPath) override;

    // The private folder of this dialog's temporaries ("" until a run made it).
    QString TemporaryFolder() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Sets the bar from the counts and the fraction of the upload in flight.
    virtual void OnUploadProgress(double fraction);

private slots:
    void requestFinished(int id, QtfResponse response, QtfError error, void* userData);
    void addToGroupDone();
    void getGroupListDone(QtfError& error, QtfResponse& response);
    void getPhotoSetListDone(QtfError& error, QtfResponse& response);
    void RequestGroupList();
    void Authenticate();
    void ChangeUser();
    void ProcessAndUpload();
    void cancelUpload();
    void uploadUpdateSlot(int percent);
    void launchGroupPage(QString link);
    void AddToOurGroup();
    void linkClicked(QString link);

private:
    void BuildForm();
    void StartNextUpload();
    void OnUploadDone(const QtfError& error, const QtfResponse& response);
    // A file that was counted as rendered without an upload: both of its 100s at once.
    void SkipFile();
    // The end of the uploads: organizing or the final state.
    void CheckRunEnd();
    void EnterFinalState();
    void AddToPhotoset(const QString& photoId);
    void OnPhotosetCreated(const QtfError& error, const QtfResponse& response);
    void OnFrobReceived(const QtfError& error, const QtfResponse& response);
    void OnTokenReceived(const QtfError& error, const QtfResponse& response);
    void OnTokenChecked(const QtfError& error, const QtfResponse& response);
    // An authorisation step failed: the box, then the dialog closes.
    void AuthorisationFailed(const QString& text);
    bool IsEditorHost() const;
    QString FilterTitle() const;
    bool OwnsTemporary(const QString& path) const;

    QtFlickr* client = nullptr;
    QGridLayout* grid = nullptr;
    QLabel* userLabel = nullptr;
    QComboBox* photosetBox = nullptr;
    QLineEdit* tagLine = nullptr;
    QCheckBox* autoTagBox = nullptr;
    QCheckBox* publicBox = nullptr;
    QCheckBox* friendsBox = nullptr;
    QCheckBox* familyBox = nullptr;
    QCheckBox* groupBox = nullptr;
    QPushButton* uploadButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* progressLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    int renderedCount = 0;
    int uploadedCount = 0;
    int checkTokenId = 0;
    int getFrobId = -2;
    int getTokenId = -2;
    int uploadId = 0;
    int photosetCreateId = 0;
    int groupAddId = 0;
    int photosetAddId = 0;
    int photosetListId = 0;
    int groupListId = 0;
    QString photosetId;
    QList<QtfUploadItem> uploadQueue;
    QString currentUploadPath;
    QStringList photosetList;
    QStringList groupList;
    QComboBox* sizeBox = nullptr;
    bool cancelled = false;
    QString errors;
    QString groupId;
    QLabel* joinLabel = nullptr;
    bool joinPageOpened = false;
    QString productTag;
    QLabel* poolLinkLabel = nullptr;
    QLabel* picturesLinkLabel = nullptr;
    QList<int> fileIds;

    QLabel* waitLabel = nullptr;
    QLabel* doneLabel = nullptr;
    // The private folder of the temporaries and the names given out in it.
    std::unique_ptr<QTemporaryDir> temporaryFolder;
    QStringList temporaryNames;
    bool folderFailed = false;
    bool finalState = false;
};
