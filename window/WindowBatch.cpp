// FilterWindow: the open images, switching the one on show, and the last-used, neutral and saved
// settings.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QToolButton>

#include "app/BaseGraphicsApplication.h"
#include "model/GeneralFilter.h"
#include "model/ParamReaders.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "model/SettingNames.h"
#include "render/RenderPipeline.h"
#include "system/Preferences.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

namespace {

// A function-local static, built on first use and shared by showFileOpen and the test setter.
// While it is empty, showFileOpen falls back to QFileDialog.
FileOpenQuestion& OpenQuestion() {
    static FileOpenQuestion question;
    return question;
}

// Suffixes carry no dot: DroppedImagePaths compares them with a lower-cased suffix, and
// AddImagesInFolder puts "*." in front. The fixed four serve when the application object is of
// another class.
QStringList SupportedSuffixes() {
    if (auto* app = qobject_cast<BaseGraphicsApplication*>(QCoreApplication::instance())) {
        return app->SupportedSuffixes();
    }
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
            QStringLiteral("tiff")};
}

int ModeOf(const ParameterSet& set) {
    return ConvertedParameter<int>(set, Key::FiMO, 0);
}

}  // namespace

// The question stays in place for the rest of the process, so a test that sets one must set an
// empty one to get the file dialog back.
void SetFileOpenQuestionForTesting(FileOpenQuestion question) {
    OpenQuestion() = std::move(question);
}

// Only notes the two ids; triggerNewImage does the switch, perhaps some retries later. A newer
// choice made meanwhile overwrites the ids, so the pending retry goes straight to the latest
// image.
void FilterWindow::UpdateForNewImageSelected(int previousId, int newId) {
    if (loadingImage) {
        // The strip followed a file that the running load removed; that load decides what is
        // shown, and the strip follows it afterwards.
        return;
    }
    previousImageId = previousId;
    requestedImageId = newId;
    triggerNewImage();
}

void FilterWindow::UpdateForNewImageLoaded(int previousId, int newId) {
    UpdateForNewImageSelected(previousId, newId);
}

// Switches to requestedImageId once no render is running. It does not block while waiting: it asks
// the renders to stop, returns to the event loop and tries again by timer. After that it loads the
// file, takes over its parameters, sets up both pipelines and refreshes the views.
void FilterWindow::triggerNewImage() {
    IHostAdapter* source = Source();
    GeneralFilter* context = Context();
    // A retry that comes due while a load processes events leaves the switch to that load.
    if (source == nullptr || context == nullptr || loadingImage) {
        return;
    }
    if (source->CurrentFileIndex() == requestedImageId) {
        return;
    }
    if (RendersBusy()) {
        Neighbours().thumbnails.abort = true;
        lowPriorityAbort.aborted = true;
        AbortPreview();
        // The retry reads requestedImageId afresh, and raises the stop flags again if a render is
        // still busy.
        QTimer::singleShot(1, this, &FilterWindow::triggerNewImage);
        return;
    }
    // Lowered only now that no render is busy. Lowered sooner, the flags could be clear again
    // before a running render had looked at them.
    Neighbours().thumbnails.abort = false;
    lowPriorityAbort.aborted = false;
    // -1 stands for no image. The test comes after the wait, so running renders are stopped and
    // the flags lowered in this case too.
    if (requestedImageId == -1) {
        return;
    }
    UpdateStepButtons();
    // An id that has left the list skips the load, but the views, the browser and the redraw clock
    // below are still brought up to date.
    if (source->FileIds().contains(requestedImageId)) {
        ++imageLoads;
        const int shownBefore = source->CurrentFileIndex();
        const int requested = requestedImageId;
        // Stays set across both LoadFile calls. Events processed during a load can call
        // UpdateForNewImageSelected or triggerNewImage, and both return at once while it is set,
        // so no second load starts inside the first.
        loadingImage = true;
        const bool loaded = source->LoadFile(requested, true);
        // A file that cannot be read leaves the list, and the image source goes on to the first
        // file it can read; the window shows the image of before again.
        if ((!loaded || source->CurrentFileIndex() != requested) &&
            previousImageId != source->CurrentFileIndex() &&
            source->FileIds().contains(previousImageId)) {
            // Example: image 3 is on show, 5 is requested but unreadable, and the source moves on
            // to 1. As 3 differs from 1 and is still listed, 3 is loaded again.
            source->LoadFile(previousImageId, true);
        }
        loadingImage = false;
        const int shown = source->CurrentFileIndex();
        if (shown != -1) {
            // The request follows what is really on show, so a later triggerNewImage without a new
            // choice ends at the CurrentFileIndex test instead of trying the failed file again.
            requestedImageId = shown;
        }
        // When a failed switch ends on the image of before, its host parameters are not applied
        // again, so the current settings stay as they are.
        if (shown != -1 && shown != shownBefore) {
            context->ApplyHostParameters(source->FileParameters(shown));
            CopyCurrentParametersToControls();
            UpdateWindowTitle();
        }
        ShowCurrentImageInStrip();
        const std::shared_ptr<Filter> filter = context->GetFilter();
        // Either pipeline may be null. Configuring has to come after ApplyHostParameters, or the
        // pipelines would be set up with the previous image's parameters.
        const auto pipeline8 = filter->Pipeline8();
        const auto pipeline16 = filter->Pipeline16();
        if (pipeline8) {
            pipeline8->Reset(0);
        }
        if (pipeline16) {
            pipeline16->Reset(0);
        }
        if (pipeline8) {
            pipeline8->Configure(context->CurrentParameters());
        }
        if (pipeline16) {
            pipeline16->Configure(context->CurrentParameters());
        }
    }
    ReloadImageViews();
    if (SettingsBrowserLink* browser = Neighbours().browser) {
        browser->UpdateThumbnailSize();
    }
    SelectCurrentSettingInBrowser();
    RestartRedrawClock();
}

// Raises the same stops as triggerNewImage but returns without waiting, so renders may still be
// running afterwards. The two flags are not lowered here; triggerNewImage does that once it finds
// no render busy.
void FilterWindow::cancelAllProcessingNoWait() {
    Neighbours().thumbnails.abort = true;
    lowPriorityAbort.aborted = true;
    AbortPreview();
}

void FilterWindow::SelectCurrentSettingInBrowser() {
    GeneralFilter* context = Context();
    SettingsBrowserLink* browser = Neighbours().browser;
    if (context == nullptr || browser == nullptr) {
        return;
    }
    const ParameterSet& current = context->CurrentParameters();
    browser->SelectSetting(ParamString(current, Key::SEca), ParamString(current, Key::SEna),
                           ParamBool(current, Key::SEus));
    // A modified setting no longer equals the stored one, so nothing stays marked. Clearing has to
    // follow SelectSetting, which would otherwise mark the entry again.
    if (ParamBool(current, Key::SEmo)) {
        browser->ClearSelection();
    }
}

void FilterWindow::updateImagesFromHost() {
    IHostAdapter* source = Source();
    if (source == nullptr) {
        return;
    }
    const int kind = source->HostKind();
    // The presets pane gets its thumbnail size with the list of images, before the first of them
    // loads: a load that fails shows its warning while the pane is on screen, which must not show
    // categories whose thumbnails were never laid out.
    if (!source->FileIds().isEmpty() && (kind == 1 || kind == 2)) {
        if (SettingsBrowserLink* browser = Neighbours().browser) {
            browser->UpdateThumbnailSize();
        }
    }
    filesAdded(source->FileIds());
    if (source->FileIds().isEmpty() || (kind != 1 && kind != 2)) {
        ReloadImageViews();
        if (SettingsBrowserLink* browser = Neighbours().browser) {
            browser->UpdateThumbnailSize();
        }
    }
    // This method can run again for the same source; the unique connection keeps one FilesAdded
    // signal from calling filesAdded twice.
    connect(source, &IHostAdapter::FilesAdded, this, &FilterWindow::filesAdded,
            Qt::UniqueConnection);
    ConnectStripRemovals();
}

// Works in two passes, so single files come before the contents of folders whatever the order of
// the drop: folder A and then b.jpg gives b.jpg first, then A's images.
QStringList FilterWindow::DroppedImagePaths(const QList<QUrl>& urls) {
    const QStringList suffixes = SupportedSuffixes();
    QStringList paths;
    for (const QUrl& url : urls) {
        const QFileInfo info(url.toLocalFile());
        if (info.isFile() && suffixes.contains(info.suffix().toLower())) {
            paths.append(info.filePath());
        }
    }
    for (const QUrl& url : urls) {
        const QString local = url.toLocalFile();
        // toLocalFile is empty for a URL that is not a local file. An empty path must not reach
        // AddImagesInFolder, where QDir would take it for the current directory.
        if (!local.isEmpty() && QFileInfo(local).isDir()) {
            AddImagesInFolder(paths, local);
        }
    }
    return paths;
}

void FilterWindow::urlsDropped(const QList<QUrl>& urls) {
    if (HostKind() != 1) {
        return;
    }
    const QStringList paths = DroppedImagePaths(urls);
    if (!paths.isEmpty()) {
        if (IHostAdapter* source = Source()) {
            source->AddFiles(paths);
        }
    }
}

// Appends to the caller's list and keeps what is in it. Subfolders are not searched, and a folder
// that does not exist adds nothing.
void FilterWindow::AddImagesInFolder(QStringList& files, const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists()) {
        return;
    }
    QStringList patterns;
    for (const QString& suffix : SupportedSuffixes()) {
        patterns.append(QStringLiteral("*.") + suffix);
    }
    // Name filters ignore case; the file system's order is kept.
    const QFileInfoList entries = dir.entryInfoList(patterns, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        files.append(entry.absoluteFilePath());
    }
}

void FilterWindow::showFileOpen() {
    GeneralFilter* context = Context();
    const QString filterName = context != nullptr ? context->GetFilter()->FilterName() : QString();
    const QString start = Preferences().DefaultFileOpen(filterName);
    const QString caption = tr("Open");
    const QString filter = tr("Images ") + QStringLiteral("(*.jpg *.jpeg *.tif *.tiff)");
    const QStringList files = OpenQuestion()
                                  ? OpenQuestion()(this, caption, start, filter)
                                  : QFileDialog::getOpenFileNames(this, caption, start, filter);
    if (files.isEmpty()) {
        return;
    }
    if (IHostAdapter* source = Source()) {
        source->AddFiles(files);
    }
    // The folder is remembered per filter name, from the first chosen file: /a/b/x.jpg stores
    // /a/b. A cancelled dialog has returned above and leaves the old folder in place.
    Preferences().SetDefaultFileOpen(filterName, QFileInfo(files.first()).absolutePath());
}

void FilterWindow::LoadLastSettings() {
    GeneralFilter* context = Context();
    LoadLastSettings(context != nullptr ? context->GetFilter()->FilterName() : QString());
}

// The stored text is read over a set already filled with the filter's defaults, so a parameter
// that the text lacks keeps its default.
void FilterWindow::LoadLastSettings(const QString& filterName) {
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    ParameterSet set;
    context->GetFilter()->FillDefaultParameters(set);
    const QString text = Preferences().LastUsed(filterName);
    if (text.isEmpty()) {
        LoadNeutralSettings();
        UpdateWindowTitle();
        return;
    }
    ReadSettingString(text, set);
    if (!set.contains(Key::SEmo)) {
        set.insert(Key::SEmo, false);
    }
    // Read before ApplySetting and written back after it, so the current parameters and the filter
    // both end up with the stored modified state.
    const bool modified = ParamBool(set, Key::SEmo);
    context->ApplySetting(set);
    ParameterSet& current = context->CurrentParameters();
    current.insert(Key::SEmo, modified);
    context->GetFilter()->SetModified(modified, ModeOf(set));
    AfterLastSettingsLoaded();
    const QString path =
        Catalogue().FindSettingPath(ParamString(current, Key::SEca),
                                    ParamString(current, Key::SEna), ParamBool(current, Key::SEus));
    // The remembered setting may have no file in the catalogue any more; the neutral one then
    // takes its place. LoadNeutralSettings adds its own undo step, so each branch adds one.
    if (path.isEmpty()) {
        LoadNeutralSettings();
    } else {
        SelectCurrentSettingInBrowser();
        AddStepToUndoStack();
    }
    UpdateWindowTitle();
}

// If no neutral setting is found or it fails to load, the current parameters stay and are copied
// to the controls. An undo step is added either way.
void FilterWindow::LoadNeutralSettings() {
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    // Looked up in the interface language, then in English, the language of the factory files.
    const ParameterSet& current = context->CurrentParameters();
    QString path =
        Catalogue().FindSettingPath(NeutralSettingName(), SettingBaseName(current), false);
    if (path.isEmpty()) {
        path = Catalogue().FindSettingPath(NeutralSettingNameInEnglish(),
                                           SettingBaseNameInEnglish(current), false);
    }
    if (!path.isEmpty() && Catalogue().LoadSetting(path, true)) {
        if (SettingsBrowserLink* browser = Neighbours().browser) {
            browser->ShowAll();
            browser->ExpandSelectedCategory();
        }
    } else {
        CopyCurrentParametersToControls();
    }
    AddStepToUndoStack();
}

void FilterWindow::Save() {
    // The catalogue is asked directly, not through SaveCurrentSettings (which would save a second
    // time), to learn whether a file was written: only a setting really written stops being
    // modified; a cancelled save changes nothing.
    if (!Catalogue().SaveCurrent(false)) {
        return;
    }
    GeneralFilter* context = Context();
    if (context == nullptr) {
        return;
    }
    // The modified state is held twice, in the parameters and in the filter. Both are cleared
    // together, before the title is refreshed.
    context->CurrentParameters().insert(Key::SEmo, false);
    context->GetFilter()->SetModified(false, ModeOf(context->CurrentParameters()));
    UpdateWindowTitle();
}
