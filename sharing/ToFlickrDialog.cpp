/*
 * Renders a list of photos into a temporary folder of its own and uploads them one at a time, the
 * first as soon as it is saved, then puts them into a photoset and a group pool. The constructor
 * starts authorisation, and Upload is enabled once the token check reports write permission. The
 * renderer drives the delegate overrides, which fill uploadQueue; replies come back through
 * requestFinished, matched by stored request id. renderedCount and uploadedCount must each advance
 * once per file, because CheckRunEnd starts the organising step from their sum. EnterFinalState
 * closes a finished run, reject() abandons an unfinished one.
 */
#include "sharing/ToFlickrDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <new>

#include "model/Filter.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "resources/EmulsorResources.h"
#include "system/InstallationSettings.h"
#include "system/Preferences.h"
#include "system/UserPrompt.h"

namespace {

// The wait, in milliseconds, before the group list is asked for again while the user may be
// joining the group in the browser.
constexpr int kGroupPollMs = 2000;

// Null when there is no filter context, so callers test the result before using it.
IHostAdapter* ContextSource() {
    const GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->HostAdapter() : nullptr;
}

// The service's web site (the authorisation page's host), without a trailing "/".
QString SiteAddress() {
    QString site = PhotoSharingAuthEndpoint();
    // A setting that ends in several slashes loses them all, so the paths appended by the callers,
    // which start with "/", follow exactly one. An empty setting passes through unchanged.
    while (site.endsWith(QLatin1Char('/'))) {
        site.chop(1);
    }
    return site;
}

// A rich-text link whose address and text are shown as they are, in the style's amber: the
// palette's link blue cannot be read on the dark style sheet, which has no say over links.
QString Link(const QString& address, const QString& text) {
    // Both values go in through one arg() call. With chained calls a percent sequence in the
    // address, such as "%2C", would be taken for the second placeholder and overwritten with the
    // text.
    return QStringLiteral("<a href=\"%1\" style=\"color: #e8a030;\">%2</a>")
        .arg(address.toHtmlEscaped(), text.toHtmlEscaped());
}

// A label holding rich text with a link, hidden until its time comes.
QLabel* LinkLabel(const QString& html, const char* name, QWidget* parent) {
    auto* label = new QLabel(html, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::RichText);
    label->hide();
    return label;
}

// The id is percent-encoded so that it stays a single path segment: "ab/c@d" becomes "ab%2Fc%40d".
// The tail is appended unencoded and brings its own slashes.
QString GroupAddress(const QString& groupId, const char* tail) {
    return SiteAddress() + QStringLiteral("/groups/") +
           QString::fromLatin1(QUrl::toPercentEncoding(groupId)) + QLatin1String(tail);
}

QLabel* RightLabel(const QString& text, QWidget* parent,
                   Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment);
    return label;
}

// Returns the button pressed, so the caller waits for the user. The box belongs to the active
// window and not to this dialog, which lets the destructor use it as well.
int Ask(UserPrompt::Icon icon, const QString& title, const QString& text, int buttons) {
    UserPrompt::Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.owner = UserPrompt::Owner::kActiveWindow;
    return CurrentPrompt().Ask(request);
}

}  // namespace

// The delegate starts without an output folder; ProcessAndUpload sets exportFolder once the
// temporary folder exists. The question about authorisation is asked before the form is built, and
// its answer is acted on only after the constructor has returned.
ToFlickrDialog::ToFlickrDialog(QWidget* parent, const QList<int>& ids)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      RenderAndSaveToDiskDelegate(nullptr, QString(), QString()),
      fileIds(ids) {
    InitEmulsorResources();
    setWindowTitle(FilterTitle() + tr(": Upload to Flickr"));

    const QString apiKey = PhotoSharingApiKey();
    const QString apiSecret = PhotoSharingApiSecret();
    client = new QtFlickr(apiKey, apiSecret, this);
    connect(client, &QtFlickr::requestFinished, this, &ToFlickrDialog::requestFinished);

    if (apiKey.isEmpty() || apiSecret.isEmpty()) {
        // Without the service's credentials no request can be signed: say so once and go.
        Ask(UserPrompt::Icon::kCritical, windowTitle(),
            tr("Uploading to Flickr is not set up on this computer: the installation has no "
               "application key or shared secret for the service.\nPlease contact your "
               "administrator or reinstall the product."),
            UserPrompt::kOk);
        // Queued and not called directly: reject() hides progressLabel and progressBar, which
        // BuildForm creates further down. The other zero timers in this constructor wait for the
        // form in the same way.
        QTimer::singleShot(0, this, &ToFlickrDialog::reject);
    } else if (!Preferences().FlickrToken().isEmpty()) {
        QTimer::singleShot(0, this, &ToFlickrDialog::Authenticate);
    } else {
        const int answer = Ask(
            UserPrompt::Icon::kNone, tr("Authorize for Flickr Access"),
            tr("You need to authorize this product on Flickr so it can upload your photos.\nPress "
               "OK to launch the authorization or Cancel to go back."),
            UserPrompt::kOk | UserPrompt::kCancel);
        if (answer == UserPrompt::kOk) {
            QTimer::singleShot(0, this, &ToFlickrDialog::Authenticate);
        } else {
            QTimer::singleShot(0, this, &ToFlickrDialog::reject);
        }
    }

    // Runs in every branch, also when the dialog is about to be rejected, because reject() and the
    // destructor use the form's widgets without testing them for null.
    BuildForm();
    connect(client, &QtFlickr::uploadProgress, this, &ToFlickrDialog::uploadUpdateSlot);
}

void ToFlickrDialog::BuildForm() {
    const FlickrUploadOptions options = Preferences().FlickrOptions();
    const QString filterName = FilterTitle();
    groupId = PhotoSharingGroupId();

    // The grid has no parent until it is added to the main layout at the end, so each widget is
    // given the dialog as its parent explicitly.
    grid = new QGridLayout();
    grid->setVerticalSpacing(20);

    // Row 0: the authorised user.
    grid->addWidget(RightLabel(tr("Welcome:"), this), 0, 0);
    auto* userRow = new QHBoxLayout();
    userLabel = new QLabel(tr("Hello      "), this);
    userLabel->setObjectName(QStringLiteral("userLabel"));
    // A user name is the service's text, never markup.
    userLabel->setTextFormat(Qt::PlainText);
    auto* changeButton = new QPushButton(tr("Change"), this);
    changeButton->setObjectName(QStringLiteral("changeButton"));
    changeButton->setAutoDefault(false);
    connect(changeButton, &QPushButton::clicked, this, &ToFlickrDialog::ChangeUser);
    userRow->addWidget(userLabel, 1);
    userRow->addWidget(changeButton);
    grid->addLayout(userRow, 0, 1);
    grid->setRowMinimumHeight(1, 0);

    // Row 2: the photoset, chosen or named.
    grid->addWidget(RightLabel(tr("Photoset:"), this), 2, 0);
    photosetBox = new QComboBox(this);
    photosetBox->setObjectName(QStringLiteral("photosetBox"));
    photosetBox->setEditable(true);
    // Without this, pressing Return in the field would add the typed name as an item with no id.
    // ProcessAndUpload would then take it for an existing photoset and have no id to add photos
    // to.
    photosetBox->setInsertPolicy(QComboBox::NoInsert);
    photosetBox->lineEdit()->setText(options.photoset);
    grid->addWidget(photosetBox, 2, 1);

    // Row 3: who may see the photos, and the maker's group.
    grid->addWidget(RightLabel(tr("Permission:"), this, Qt::AlignRight | Qt::AlignTop), 3, 0);
    auto* permissions = new QVBoxLayout();
    auto* visibility = new QHBoxLayout();
    publicBox = new QCheckBox(tr("Public"), this);
    publicBox->setObjectName(QStringLiteral("publicBox"));
    friendsBox = new QCheckBox(tr("Friends"), this);
    friendsBox->setObjectName(QStringLiteral("friendsBox"));
    familyBox = new QCheckBox(tr("Family"), this);
    familyBox->setObjectName(QStringLiteral("familyBox"));
    visibility->addWidget(publicBox);
    visibility->addSpacing(20);
    visibility->addWidget(friendsBox);
    visibility->addSpacing(20);
    visibility->addWidget(familyBox);
    visibility->addStretch();
    permissions->addLayout(visibility);
    groupBox = new QCheckBox(tr("Add to %1 group pool").arg(filterName), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setToolTip(tr("Add your photos to the %1 group pool").arg(filterName));
    groupBox->hide();
    permissions->addWidget(groupBox);
    joinLabel = LinkLabel(
        tr("Share your pictures! ") + Link(GroupAddress(groupId, "/"), tr("Join our Group!")),
        "joinLabel", this);
    // The dialog opens this link itself, because the click must also start the polling that
    // notices when the user has joined.
    connect(joinLabel, &QLabel::linkActivated, this, &ToFlickrDialog::launchGroupPage);
    permissions->addWidget(joinLabel);
    grid->addLayout(permissions, 3, 1);
    publicBox->setChecked(options.isPublic);
    familyBox->setChecked(options.family);
    friendsBox->setChecked(options.friends);
    groupBox->setChecked(options.addToOurGroup);

    // Row 4: the size of the uploaded image.
    grid->addWidget(RightLabel(tr("Size:"), this), 4, 0);
    sizeBox = new QComboBox(this);
    sizeBox->setObjectName(QStringLiteral("sizeBox"));
    // The item data is the long side in pixels that OutputLongSide hands to the renderer, with -1
    // for the original size. Preferences store the index and not the pixels, so reordering these
    // items would change the meaning of saved choices.
    sizeBox->addItem(tr("Original"), -1);
    sizeBox->addItem(tr("Large (1600 pixels long)"), 1600);
    sizeBox->addItem(tr("Medium (640 pixels long)"), 640);
    sizeBox->addItem(tr("Small (320 pixels long)"), 320);
    sizeBox->setCurrentIndex(options.resizeIndex);
    sizeBox->setSizePolicy(QSizePolicy::Maximum, sizeBox->sizePolicy().verticalPolicy());
    grid->addWidget(sizeBox, 4, 1);

    // Row 5: the tags.
    grid->addWidget(RightLabel(tr("Tag:"), this), 5, 0);
    auto* tagRow = new QHBoxLayout();
    tagLine = new QLineEdit(options.tags, this);
    tagLine->setObjectName(QStringLiteral("tagLine"));
    autoTagBox = new QCheckBox(tr("Auto"), this);
    autoTagBox->setObjectName(QStringLiteral("autoTagBox"));
    autoTagBox->setToolTip(tr("Tag your pictures with \"%1\"").arg(filterName));
    autoTagBox->setChecked(options.addOurTag);
    tagRow->addWidget(tagLine, 1);
    tagRow->addWidget(autoTagBox);
    grid->addLayout(tagRow, 5, 1);

    // Row 6: the buttons.
    auto* buttons = new QHBoxLayout();
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Return presses the default button whichever button has the focus: Upload once the user is
    // authorised, Cancel (then Close) during and after a run.
    cancelButton->setAutoDefault(false);
    cancelButton->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &ToFlickrDialog::cancelUpload);
    uploadButton = new QPushButton(tr("Upload"), this);
    uploadButton->setObjectName(QStringLiteral("uploadButton"));
    uploadButton->setAutoDefault(false);
    uploadButton->setEnabled(false);
    connect(uploadButton, &QPushButton::clicked, this, &ToFlickrDialog::ProcessAndUpload);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(uploadButton);
    grid->addLayout(buttons, 6, 1);

    // Rows 7 to 9: shown while and after a run.
    waitLabel = RightLabel(tr("While you\n  wait..."), this);
    waitLabel->hide();
    grid->addWidget(waitLabel, 7, 0);
    poolLinkLabel =
        LinkLabel(Link(GroupAddress(groupId, "/pool/"), tr("See what others are doing!")),
                  "poolLinkLabel", this);
    // The label opens the page by itself, so no slot is connected: following this link leaves the
    // dialog and the run as they are.
    poolLinkLabel->setOpenExternalLinks(true);
    grid->addWidget(poolLinkLabel, 7, 1);
    doneLabel = RightLabel(tr("All done!"), this);
    doneLabel->hide();
    grid->addWidget(doneLabel, 8, 0);
    picturesLinkLabel = LinkLabel(
        Link(SiteAddress() + QLatin1Char('/'), tr("Click here to see your pictures in Flickr!")),
        "picturesLinkLabel", this);
    connect(picturesLinkLabel, &QLabel::linkActivated, this, &ToFlickrDialog::linkClicked);
    grid->addWidget(picturesLinkLabel, 8, 1);
    progressLabel = RightLabel(tr("Progress:"), this);
    progressLabel->hide();
    grid->addWidget(progressLabel, 9, 0);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->hide();
    grid->addWidget(progressBar, 9, 1);

    auto* header = new QLabel(this);
    header->setObjectName(QStringLiteral("header"));
    header->setPixmap(QPixmap(QStringLiteral(":/Flickr-header.png")));
    header->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(header);
    layout->addLayout(grid);
    // Keeps the dialog at its size hint, so it grows when the rows for progress and links are
    // shown and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

ToFlickrDialog::~ToFlickrDialog() {
    // Nothing more reaches this dialog: the requests in flight go with the client, and the
    // temporaries with their folder, before any box waits.
    delete client;
    client = nullptr;
    temporaryFolder.reset();

    // The widgets are children of the dialog and are deleted by the base class after this body, so
    // their states can still be read here. The choices are saved however the dialog was closed,
    // also after a cancel.
    FlickrUploadOptions options;
    options.family = familyBox->isChecked();
    options.friends = friendsBox->isChecked();
    options.isPublic = publicBox->isChecked();
    options.addOurTag = autoTagBox->isChecked();
    options.addToOurGroup = groupBox->isChecked();
    options.resizeIndex = sizeBox->currentIndex();
    options.photoset = photosetBox->lineEdit()->text();
    Preferences().SetFlickrOptions(options);
    if (!errors.isEmpty()) {
        Ask(UserPrompt::Icon::kInformation, FilterTitle() + tr(": Upload Errors"), errors,
            UserPrompt::kOk);
    }
}

// Empty before the first run and after the folder could not be made.
QString ToFlickrDialog::TemporaryFolder() const {
    return temporaryFolder ? temporaryFolder->path() : QString();
}

QString ToFlickrDialog::FilterTitle() const {
    const GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->GetFilter()->FilterName() : QStringLiteral("Emulsor");
}

// Without an image source the kind counts as 1, which gives false, so images are then loaded by
// the base class. A true result therefore implies that ContextSource() is not null.
bool ToFlickrDialog::IsEditorHost() const {
    IHostAdapter* source = ContextSource();
    const int kind = source != nullptr ? source->HostKind() : 1;
    return kind != 1 && kind != 2;
}

// True only for a file directly inside the temporary folder: with the folder "/t/q", "/t/q/a.jpg"
// passes and "/t/q/sub/a.jpg" or "/t/a.jpg" does not. OnUploadDone deletes a file only after this
// test, which keeps the user's own photos out of reach.
bool ToFlickrDialog::OwnsTemporary(const QString& path) const {
    return temporaryFolder && !path.isEmpty() &&
           QFileInfo(path).absolutePath() == QFileInfo(temporaryFolder->path()).absoluteFilePath();
}

// ---------------------------------------------------------------------------
// The run: rendering, the upload queue and progress

void ToFlickrDialog::ProcessAndUpload() {
    // The dialog can run after earlier authorisation attempts or replies, so the counters, flags
    // and request ids are put back to their starting values before anything is rendered. For the
    // photoset ids, 0 means that no request has been sent.
    errors.clear();
    renderedCount = 0;
    uploadedCount = 0;
    cancelled = false;
    finalState = false;
    photosetAddId = 0;
    photosetCreateId = 0;
    uploadId = 0;
    photosetId.clear();

    poolLinkLabel->show();
    const QString photoset = photosetBox->lineEdit()->text().trimmed();
    photosetBox->lineEdit()->setText(photoset);
    waitLabel->show();
    // A name equal to a listed photoset selects that set: -1 in photosetCreateId tells
    // AddToPhotoset that nothing needs creating, and photosetId gets the set's id. With any other
    // name the id stays 0 and the set is created from the first uploaded photo.
    for (int i = 0; i < photosetBox->count(); ++i) {
        if (photosetBox->itemText(i) == photoset) {
            photosetCreateId = -1;
            photosetId = photosetBox->itemData(i).toString();
            break;
        }
    }
    uploadButton->setEnabled(false);
    cancelButton->setDefault(true);

    // The rendered files go into a folder of this dialog's own, readable by the user only.
    if (!temporaryFolder) {
        // The object owns the folder and removes it with its contents when it is destroyed. The Xs
        // are replaced by random characters, so two dialogs do not share a folder.
        temporaryFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                          QStringLiteral("/emulsor-upload-XXXXXX"));
    }
    if (!temporaryFolder->isValid()) {
        errors += tr("Unable to create a temporary folder for the upload in '%1': %2\n")
                      .arg(QDir::tempPath(), temporaryFolder->errorString());
        // Released only after its error text has been read. An invalid folder object must not
        // remain, because TemporaryFolder and OwnsTemporary treat a non-null pointer as a usable
        // folder.
        temporaryFolder.reset();
        EnterFinalState();
        return;
    }
    exportFolder = temporaryFolder->path();
    // With no files there is no render or upload whose end could lead to CheckRunEnd, so the run
    // is finished here.
    if (fileIds.isEmpty()) {
        EnterFinalState();
        return;
    }
    Renderer renderer;
    renderer.RenderFiles(this, fileIds);
}

// Becomes true in reject(), which can run while the renderer is still at work.
bool ToFlickrDialog::IsAborted() {
    return cancelled;
}

bool ToFlickrDialog::BeginBatch(const QStringList& paths) {
    renderedCount = 0;
    uploadedCount = 0;
    progressLabel->show();
    progressBar->show();
    progressBar->reset();
    // Each file is worth 200 units, 100 for its render and 100 for its upload. Three files give a
    // maximum of 600, the scale on which OnUploadProgress computes its values.
    progressBar->setMaximum(static_cast<int>(paths.size()) * 200);
    progressBar->setMinimum(0);
    progressBar->setFormat(tr("Uploading : %p%"));
    progressBar->setValue(0);
    return RenderAndSaveToDiskDelegate::BeginBatch(paths);
}

void ToFlickrDialog::BeginFile(int index, const QString& path, const ParameterSet& parameters) {
    RenderAndSaveToDiskDelegate::BeginFile(index, path, parameters);
    // The quotes keep a filter name with spaces together as one tag, since the tags in the upload
    // are separated by spaces.
    productTag = QStringLiteral("\"%1\"").arg(FilterTitle());
}

// Outside an image editor the base class loads the file. Inside one, the pixels come from the
// image source into a buffer of the image's bounds. A null result means failure: the reason is in
// errorText, and the file has already been counted as skipped.
std::shared_ptr<VLImageBuffer> ToFlickrDialog::LoadInput(QString& errorText, ::PixelLayout& layout,
                                                         PixelRect& sourceRect,
                                                         PixelRect& imageRect,
                                                         PixelRect& renderRect) {
    std::shared_ptr<VLImageBuffer> image;
    IHostAdapter* source = ContextSource();
    if (!IsEditorHost() || source == nullptr) {
        image = RenderAndSaveToDiskDelegate::LoadInput(errorText, layout, sourceRect, imageRect,
                                                       renderRect);
    } else {
        // The image editor's pixels, read from the image source.
        try {
            layout = source->PixelLayout(nullptr);
            sourceRect = source->DocumentBounds();
            imageRect = source->ImageBounds();
            renderRect = source->FilterBounds();
            image = std::make_shared<VLImageBuffer>(imageRect, source->BytesPerSample(),
                                                    layout.totalChannels);
            // A partly read buffer is dropped, so a failed read ends like a failed load and
            // nothing of it is rendered.
            if (source->ReadSourcePixels(*image) != VLResult::kSuccess) {
                errorText +=
                    tr("Unable to read the image '%1' from the image editor.\n").arg(currentPath);
                image.reset();
            }
        } catch (const std::bad_alloc&) {
            // Thrown out of here it would cross the event loop and end the program.
            errorText += QObject::tr("Unable to load '%1': Ran out of memory.\n").arg(currentPath);
            image.reset();
        }
    }
    if (!image) {
        // The renderer goes on to the next file without a render or a save.
        SkipFile();
    }
    return image;
}

int ToFlickrDialog::OutputLongSide() {
    return sizeBox->currentData().toInt();
}

// Picks the path in the temporary folder to which one rendered file is written. From an editor the
// file is a JPEG; otherwise the input's extension is kept. baseName() stops at the first dot and
// completeSuffix() starts after it, so "a.b.jpg" splits into "a" and "b.jpg".
QString ToFlickrDialog::OutputPathFor(const QString& inputPath) {
    const QFileInfo input(inputPath);
    QString folder = exportFolder;
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    const QString stem = folder + input.baseName() + nameSuffix;
    const QString extension =
        IsEditorHost() ? QStringLiteral(".jpg") : QLatin1Char('.') + input.completeSuffix();
    // Every file of the dialog gets a name of its own, also when two inputs share one.
    QString path = stem + extension;
    // Two inputs named "IMG.jpg" with the suffix "_x" give "IMG_x.jpg" and "IMG_x2.jpg". The list
    // is needed besides the test on disk, because a name may be handed out before its file is
    // written, and an uploaded file is deleted while its name stays taken.
    for (int n = 2; QFileInfo::exists(path) || temporaryNames.contains(path); ++n) {
        path = stem + QString::number(n) + extension;
    }
    temporaryNames.append(path);
    return path;
}

void ToFlickrDialog::SaveOutput(const std::shared_ptr<VLImageBuffer>& output, VLResult result,
                                QString& errorText) {
    // The base class records each file it wrote in savedFileIndexes, so growth of that list is the
    // sign of success used below.
    const qsizetype savedBefore = savedFileIndexes.size();
    RenderAndSaveToDiskDelegate::SaveOutput(output, result, errorText);
    // reject() may have run in the meantime and has then zeroed the counters. Counting or queueing
    // this file now would bring an abandoned run back to life.
    if (cancelled) {
        return;
    }
    if (savedFileIndexes.size() == savedBefore) {
        // Not rendered or not written: there is nothing of this file to upload.
        SkipFile();
        return;
    }
    QtfUploadItem item;
    item.file = lastOutputPath;
    QString tags = tagLine->text();
    // With the text "sea sun" and the filter name "Old Film" the tags become: sea sun "Old Film".
    if (autoTagBox->isChecked()) {
        tags += QLatin1Char(' ') + productTag;
    }
    item.args.insert(QStringLiteral("tags"), tags);
    const auto flag = [](const QCheckBox* box) {
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    };
    item.args.insert(QStringLiteral("is_public"), flag(publicBox));
    item.args.insert(QStringLiteral("is_family"), flag(familyBox));
    item.args.insert(QStringLiteral("is_friend"), flag(friendsBox));
    // The options are copied into the item here, so a change in the form affects the files saved
    // after it and not those already queued.
    uploadQueue.append(item);
    StartNextUpload();
    // Only the render half is counted. The upload half follows in OnUploadDone, so the run cannot
    // end here and CheckRunEnd is not called.
    ++renderedCount;
    OnUploadProgress(0.0);
}

void ToFlickrDialog::ShowErrors(const QString& errorText) {
    RenderAndSaveToDiskDelegate::ShowErrors(errorText);
}

// Counts a file that will not be uploaded as both rendered and uploaded, so it fills its 200 units
// and the total still reaches the end. The end is tested here because a skipped last file has no
// upload reply to do it.
void ToFlickrDialog::SkipFile() {
    if (cancelled) {
        return;
    }
    ++renderedCount;
    ++uploadedCount;
    OnUploadProgress(0.0);
    CheckRunEnd();
}

// Sends the next queued file unless one is in flight, which a non-zero uploadId marks. SaveOutput
// calls it for a new file and OnUploadDone for the next one, so the queue moves on whichever of
// rendering and uploading is slower.
void ToFlickrDialog::StartNextUpload() {
    if (uploadQueue.isEmpty() || uploadId != 0 || client == nullptr) {
        return;
    }
    const QtfUploadItem item = uploadQueue.takeFirst();
    currentUploadPath = item.file;
    // The reply is recognised by this id, so the id must be stored before requestFinished arrives.
    // The "photoid" element carries the id that the photoset and group steps need.
    uploadId = client->Upload(item, QtfElementRequests{{QStringLiteral("photoid"), QString()}});
}

// Ends one upload, successful or not. The photo's id is collected before the counters advance,
// because CheckRunEnd decides from the two lists whether anything is left to organise. A failed
// upload is noted in errors and the queue goes on.
void ToFlickrDialog::OnUploadDone(const QtfError& error, const QtfResponse& response) {
    if (error.code != 0) {
        errors += tr("Failed to upload photo %1. %2\n")
                      .arg(QFileInfo(currentUploadPath).fileName(), error.message);
    } else {
        const QString photoId = response.elements.value(QStringLiteral("photoid")).value;
        if (!photoId.isEmpty()) {
            // The box may hold a stored tick while it is hidden from a user who is not a member.
            // isHidden() is tested because isVisible() would also be false whenever the dialog
            // itself is not shown.
            if (!groupBox->isHidden() && groupBox->isChecked()) {
                groupList.append(photoId);
            }
            AddToPhotoset(photoId);
        }
    }
    ++uploadedCount;
    OnUploadProgress(0.0);
    if (OwnsTemporary(currentUploadPath)) {
        QFile::remove(currentUploadPath);
    }
    // Must be cleared before StartNextUpload, which sends nothing while an id is set, and after
    // the file has been removed by its path.
    uploadId = 0;
    currentUploadPath.clear();
    StartNextUpload();
    CheckRunEnd();
}

// Each file adds one to each counter, so a run of three files is complete at 6. Until then the
// call does nothing, which lets it be made after every skipped or uploaded file. It then starts
// the photoset and group requests or, with nothing to organise, finishes the run.
void ToFlickrDialog::CheckRunEnd() {
    if (cancelled || finalState || renderedCount + uploadedCount < 2 * fileCount) {
        return;
    }
    if (photosetList.isEmpty() && groupList.isEmpty()) {
        EnterFinalState();
        return;
    }
    progressBar->setFormat(tr("Organizing %p%"));
    // The bar changes its unit from files to requests: each photo costs one request for the
    // photoset and one for the group. Three photos going to both make a maximum of 6.
    progressBar->setMaximum(static_cast<int>(photosetList.size() + groupList.size()));
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    // The empty id tells AddToPhotoset to send the first request instead of collecting a photo.
    // From here the photoset and group chains run side by side, each sending its next request when
    // a reply arrives.
    AddToPhotoset(QString());
    AddToOurGroup();
}

// The fraction is the part of the current upload already sent, from 0 to 1. With three files, two
// rendered, one uploaded and the next half sent, the value is (1 + 2) * 100 + 50 = 350 of 600, or
// about 58 percent.
void ToFlickrDialog::OnUploadProgress(double fraction) {
    progressBar->setValue(static_cast<int>((uploadedCount + renderedCount) * 100 + fraction * 100));
}

void ToFlickrDialog::uploadUpdateSlot(int percent) {
    // An unknown total says nothing about how far the upload is.
    if (percent < 0 || uploadId == 0) {
        return;
    }
    OnUploadProgress(percent / 100.0);
}

// Both the photoset and the group chain can arrive here, so the flag lets the first call through
// and turns later ones into no-ops. The flag also tells reject() that there is no run left to
// abandon.
void ToFlickrDialog::EnterFinalState() {
    if (finalState) {
        return;
    }
    finalState = true;
    // The same button now closes the dialog with an accepted result. The old connection must go
    // first, or one click would both reject and accept.
    disconnect(cancelButton, &QPushButton::clicked, this, &ToFlickrDialog::cancelUpload);
    connect(cancelButton, &QPushButton::clicked, this, &ToFlickrDialog::accept);
    progressLabel->show();
    progressBar->show();
    // A run that ended early, for example without a temporary folder, has not moved the bar, so it
    // is filled here.
    if (progressBar->value() < progressBar->maximum()) {
        progressBar->setValue(progressBar->maximum());
    }
    progressBar->setFormat(tr("Done"));
    cancelButton->setText(tr("Close"));
    picturesLinkLabel->show();
    doneLabel->show();
    activateWindow();
    raise();
}

void ToFlickrDialog::linkClicked(QString link) {
    QDesktopServices::openUrl(QUrl(link));
    accept();
}

void ToFlickrDialog::cancelUpload() {
    reject();
}

// Also reached through the Escape key and the window's close button. After a finished run it
// merely closes the dialog; otherwise it first abandons the run.
void ToFlickrDialog::reject() {
    if (!finalState) {
        progressLabel->hide();
        progressBar->hide();
        // A render under way stops at its next abort test.
        cancelled = true;
        // With the ids cleared, a late reply to the upload or to a photoset request no longer
        // matches in requestFinished and is ignored, so it cannot start a further request.
        photosetId.clear();
        photosetAddId = 0;
        photosetCreateId = 0;
        uploadId = 0;
        photosetList.clear();
        renderedCount = 0;
        uploadedCount = 0;
    }
    QDialog::reject();
}

// reject() has already hidden the dialog and set its result, so the close event itself is not
// carried out as well.
void ToFlickrDialog::closeEvent(QCloseEvent* event) {
    cancelUpload();
    event->ignore();
}

// ---------------------------------------------------------------------------
// Replies, authorisation, photosets and the group pool

void ToFlickrDialog::requestFinished(int id, QtfResponse response, QtfError error,
                                     void* /*userData*/) {
    // A reply belongs to the step whose stored id it carries. One that matches no stored id falls
    // through without effect, which is how replies to replaced or abandoned requests are dropped.
    if (id == uploadId) {
        OnUploadDone(error, response);
    } else if (id == photosetCreateId) {
        OnPhotosetCreated(error, response);
        progressBar->setValue(progressBar->value() + 1);
        if (!photosetList.isEmpty()) {
            // AddToPhotoset sends an add request only while this is 0, so the finished request is
            // cleared first. When the photoset list is empty, the run ends here unless photos
            // still wait for the group, whose own replies then end it.
            photosetAddId = 0;
            AddToPhotoset(QString());
        } else if (groupList.isEmpty()) {
            EnterFinalState();
        }
    } else if (id == photosetAddId) {
        progressBar->setValue(progressBar->value() + 1);
        if (!photosetList.isEmpty()) {
            photosetAddId = 0;
            AddToPhotoset(QString());
        } else if (groupList.isEmpty()) {
            EnterFinalState();
        }
    } else if (id == getFrobId) {
        OnFrobReceived(error, response);
    } else if (id == getTokenId) {
        OnTokenReceived(error, response);
    } else if (id == checkTokenId) {
        OnTokenChecked(error, response);
    } else if (id == photosetListId) {
        getPhotoSetListDone(error, response);
    } else if (id == groupListId) {
        getGroupListDone(error, response);
    } else if (id == groupAddId) {
        addToGroupDone();
    }
}

// With a stored token its permissions are checked, and OnTokenChecked opens the form for
// uploading. Without one a frob is fetched, approved in the browser and exchanged for a token,
// after which this method runs again and takes the first path.
void ToFlickrDialog::Authenticate() {
    if (client == nullptr) {
        return;
    }
    const QString token = Preferences().FlickrToken();
    if (!token.isEmpty()) {
        client->SetToken(token);
        checkTokenId = client->Get(QtfCall{QStringLiteral("flickr.auth.checkToken"), {}},
                                   QtfElementRequests{{QStringLiteral("perms"), QString()}});
    } else {
        getFrobId = client->Get(QtfCall{QStringLiteral("flickr.auth.getFrob"), {}},
                                QtfElementRequests{{QStringLiteral("frob"), QString()}});
    }
}

// Shows the error and closes the dialog, so callers must return straight after it.
void ToFlickrDialog::AuthorisationFailed(const QString& text) {
    Ask(UserPrompt::Icon::kCritical, tr("Error in Flickr Upload"), text, UserPrompt::kOk);
    reject();
}

void ToFlickrDialog::OnFrobReceived(const QtfError& error, const QtfResponse& response) {
    if (error.code != 0) {
        AuthorisationFailed(
            tr("There has been an error connecting to the Flickr servers.                       "
               "                                           Error from Flickr : %1.\n Please try "
               "again and contact support if the problem persists.\n")
                .arg(error.message));
        return;
    }
    // The same frob goes into the authorisation page's address and into the token request, because
    // the user's approval in the browser is tied to it. The token is requested only after the user
    // confirms, since the exchange fails for a frob that is not yet approved.
    const QString frob = response.elements.value(QStringLiteral("frob")).value;
    QDesktopServices::openUrl(client->GetLoginUrl(frob, QStringLiteral("write")));
    const int answer =
        Ask(UserPrompt::Icon::kNone, QCoreApplication::applicationName(),
            tr("Press Ok button when you have completed authorization through web browser"),
            UserPrompt::kOk);
    if (answer == UserPrompt::kOk && client != nullptr) {
        getTokenId = client->Get(
            QtfCall{QStringLiteral("flickr.auth.getToken"), {{QStringLiteral("frob"), frob}}},
            QtfElementRequests{{QStringLiteral("token"), QString()},
                               {QStringLiteral("user"), QStringLiteral("username,fullname")}});
    }
}

// Stores the new token with its user name, then goes back to Authenticate, so a fresh token passes
// the same permission check as a stored one before Upload is enabled.
void ToFlickrDialog::OnTokenReceived(const QtfError& error, const QtfResponse& response) {
    if (error.code != 0) {
        AuthorisationFailed(
            tr("There has been an error authenticating to the Flickr servers.                   "
               "                                                Error from Flickr : %1.\n Please "
               "try again and contact support if the problem persists.\n")
                .arg(error.message));
        return;
    }
    const QString token = response.elements.value(QStringLiteral("token")).value;
    const QString userName =
        response.elements.value(QStringLiteral("user")).attrs.value(QStringLiteral("username"));
    client->SetToken(token);
    if (!Preferences().SetFlickrAccount(userName, token)) {
        // A token that cannot be kept private is not kept at all.
        AuthorisationFailed(
            tr("The Flickr authorization could not be stored safely in your "
               "preferences, so it was not kept."));
        return;
    }
    userLabel->setText(userName);
    // Queued so that this reply has been dealt with before the next request is made. Authenticate
    // reads the token back from the preferences, which is why it must be stored by now.
    QTimer::singleShot(0, this, &ToFlickrDialog::Authenticate);
}

// Enables uploading if the token allows writing, and fetches the photosets and groups for the
// form. A network error, a refused token and a missing permission all lead to one question: Yes
// starts again with a new authorisation, No closes the dialog.
void ToFlickrDialog::OnTokenChecked(const QtfError& error, const QtfResponse& response) {
    QString message;
    if (error.code != 0) {
        message = error.message;
    } else {
        const QString perms = response.elements.value(QStringLiteral("perms")).value;
        if (perms.contains(QLatin1String("write"))) {
            const Preferences preferences;
            client->SetToken(preferences.FlickrToken());
            userLabel->setText(preferences.FlickrUserName());
            uploadButton->setEnabled(true);
            uploadButton->setDefault(true);
            // Titles and ids are separate elements of the reply, which getPhotoSetListDone pairs
            // by position.
            photosetListId =
                client->Get(QtfCall{QStringLiteral("flickr.photosets.getList"), {}},
                            QtfElementRequests{{QStringLiteral("photoset"), QStringLiteral("id")},
                                               {QStringLiteral("title"), QString()}});
            RequestGroupList();
            return;
        }
        message = tr("Not authorized to write.");
    }
    const int answer =
        Ask(UserPrompt::Icon::kInformation, QCoreApplication::applicationName(),
            tr("Failed to authenticate with Flickr.\n\n Message From Flickr: %1\nDo you want to "
               "try again?")
                .arg(message),
            UserPrompt::kYes | UserPrompt::kNo);
    if (answer == UserPrompt::kYes) {
        QTimer::singleShot(0, this, &ToFlickrDialog::ChangeUser);
    } else {
        QTimer::singleShot(0, this, &ToFlickrDialog::reject);
    }
}

// Removing the stored account first is what makes Authenticate ask for a new authorisation instead
// of checking the old token.
void ToFlickrDialog::ChangeUser() {
    Preferences().RemoveFlickrAccount();
    Authenticate();
}

// Fills the photoset list from the reply and restores the stored name. After an error the box
// stays as it was, and a name can still be typed.
void ToFlickrDialog::getPhotoSetListDone(QtfError& error, QtfResponse& response) {
    if (error.code != 0) {
        return;
    }
    QStringList titles;
    QStringList ids;
    // Entries of one name come out of the map with the last one read first, so prepending restores
    // the reply's order: titles A, B are visited as B, A and end up as A, B. The ids are turned
    // round in the same way and stay in step.
    for (auto it = response.elements.cbegin(); it != response.elements.cend(); ++it) {
        if (it.key() == QLatin1String("title")) {
            titles.prepend(it.value().value);
        } else if (it.key() == QLatin1String("photoset")) {
            ids.prepend(it.value().attrs.value(QStringLiteral("id")));
        }
    }
    // If a title or an id is missing, the positions no longer correspond and a name could lead to
    // the wrong photoset, so nothing is listed.
    if (titles.size() == ids.size()) {
        for (qsizetype i = 0; i < titles.size(); ++i) {
            photosetBox->addItem(titles.at(i), ids.at(i));
        }
        // Adding the first item to an empty box selects it. The selection is undone so that no
        // photoset is chosen without the user.
        photosetBox->setCurrentIndex(-1);
    }
    const QString stored = Preferences().FlickrOptions().photoset;
    for (int i = 0; i < photosetBox->count(); ++i) {
        if (photosetBox->itemText(i) == stored) {
            photosetBox->setCurrentIndex(i);
            break;
        }
    }
    // Set after the search, so a stored name that is not among the listed photosets is shown too;
    // a run then creates it.
    photosetBox->lineEdit()->setText(stored);
}

void ToFlickrDialog::RequestGroupList() {
    // Without the maker's group there is no membership to look for.
    if (client == nullptr || groupId.isEmpty()) {
        return;
    }
    groupListId =
        client->Get(QtfCall{QStringLiteral("flickr.groups.pools.getGroups"), {}},
                    QtfElementRequests{{QStringLiteral("group"), QStringLiteral("nsid")}});
}

// Shows the group check box to members and the invitation to others. Both stay hidden until this
// reply, so the user sees neither while the membership is unknown.
void ToFlickrDialog::getGroupListDone(QtfError& error, QtfResponse& response) {
    if (error.code != 0) {
        return;
    }
    bool member = false;
    const QList<QtfElement> groups = response.elements.values(QStringLiteral("group"));
    for (const QtfElement& group : groups) {
        if (group.attrs.value(QStringLiteral("nsid")) == groupId) {
            member = true;
        }
    }
    if (member) {
        // Ends the polling that launchGroupPage started, since the next request is scheduled only
        // while this flag is set.
        joinPageOpened = false;
    }
    groupBox->setVisible(member);
    joinLabel->setVisible(!member);
    if (joinPageOpened) {
        QTimer::singleShot(kGroupPollMs, this, &ToFlickrDialog::RequestGroupList);
    }
}

// Opens the group's page and starts looking for the new membership, so the check box can replace
// the invitation without reopening the dialog.
void ToFlickrDialog::launchGroupPage(QString link) {
    QDesktopServices::openUrl(QUrl(link));
    joinPageOpened = true;
    QTimer::singleShot(kGroupPollMs, this, &ToFlickrDialog::RequestGroupList);
}

// Works in two ways. With a photo id it only collects the photo, as uploads finish. With an empty
// id it sends one request for the first collected photo, and requestFinished calls it again after
// each reply. Without a photoset name it does neither.
void ToFlickrDialog::AddToPhotoset(const QString& photoId) {
    const QString name = photosetBox->lineEdit()->text();
    if (name.isEmpty() || client == nullptr) {
        return;
    }
    if (!photoId.isEmpty()) {
        photosetList.append(photoId);
        return;
    }
    if (photosetList.isEmpty()) {
        return;
    }
    // A new photoset needs a first photo, so photos p1, p2 and p3 become one create request with
    // p1 and then add requests for p2 and p3. The id stays set after the reply, which sends later
    // calls to the add branch. An existing set has -1 here and takes three add requests.
    if (photosetCreateId == 0) {
        photosetCreateId =
            client->Post(QtfCall{QStringLiteral("flickr.photosets.create"),
                                 {{QStringLiteral("title"), name},
                                  {QStringLiteral("primary_photo_id"), photosetList.takeFirst()}}},
                         QtfElementRequests{{QStringLiteral("photoset"), QStringLiteral("id")}});
        photosetId.clear();
    } else if (!photosetId.isEmpty() && photosetAddId == 0) {
        photosetAddId =
            client->Post(QtfCall{QStringLiteral("flickr.photosets.addPhoto"),
                                 {{QStringLiteral("photoset_id"), photosetId},
                                  {QStringLiteral("photo_id"), photosetList.takeFirst()}}},
                         QtfElementRequests{});
    }
}

// Takes the id of the new photoset, which the add requests need. When the set was not created or
// came back without an id, the waiting photos are dropped, so requestFinished sees an empty list
// and the run can end.
void ToFlickrDialog::OnPhotosetCreated(const QtfError& error, const QtfResponse& response) {
    if (error.code != 0) {
        errors += tr("Error creating %1 Photoset. %2\n")
                      .arg(photosetBox->lineEdit()->text(), error.message);
        photosetList.clear();
        return;
    }
    photosetId =
        response.elements.value(QStringLiteral("photoset")).attrs.value(QStringLiteral("id"));
    if (photosetId.isEmpty()) {
        photosetList.clear();
    }
}

// Sends one photo to the group pool and takes it off the list. addToGroupDone calls it again after
// each reply, so the photos go one after another until the list is empty.
void ToFlickrDialog::AddToOurGroup() {
    if (groupList.isEmpty() || client == nullptr) {
        return;
    }
    groupAddId = client->Post(QtfCall{QStringLiteral("flickr.groups.pools.add"),
                                      {{QStringLiteral("photo_id"), groupList.takeFirst()},
                                       {QStringLiteral("group_id"), groupId}}},
                              QtfElementRequests{});
}

// Counts the answered request whether or not the photo was accepted. The run ends when both lists
// are empty; the call below then finds nothing to send and returns.
void ToFlickrDialog::addToGroupDone() {
    progressBar->setValue(progressBar->value() + 1);
    if (photosetList.isEmpty() && groupList.isEmpty()) {
        EnterFinalState();
    }
    AddToOurGroup();
}
