#pragma once
// The file renderer: renders a list of the image source's open images at
// full size, each with its own parameter set, through one fresh filter, and
// hands every result to a RenderDelegate. The delegate decides where the
// input comes from, where the output goes, how progress shows and how
// errors reach the user; the renderer loops, builds one RenderJob per image,
// runs the final render and records one usage event per file.
//
// Results (VLResult): Renderer::RenderFiles answers the worst result over
// the run (-108 over -1 over 1 over 0; a file that could not be loaded or
// saved counts as -1), so a batch reports every failure and not only the
// last file's; -1 when nothing was rendered. A file whose render failed is
// not written. An abort ends the loop after that file.
//
// Parameters: a file's set is completed with the registered defaults of the
// keys it lacks; a set whose filter mode the filter does not render fails
// that file with a line of the error text, and nothing is written. A mask
// that the image source reports is read over the render rectangle in the
// render's sample depth; a failed read fails the file with its code.
//
// Saving goes through ImageIO::SaveOverOriginal: the output is written into a
// new file beside the target and renamed over it, so a failure leaves the
// original untouched. Errors are collected as lines of text and shown once
// at the end through the current UserPrompt (a report).
//
// Overlap: with a delegate that offers it (RenderDelegate::Overlapped), a
// file's pixels are decoded while its first regions already render, its
// output is encoded as the regions finish their rows, and the next file's
// decode starts while the current one renders and is written. Inputs turned
// upright on load and renders with an output long side are read whole
// first. The delegate sees the same calls in the same order, one file at a
// time, and the files come out exactly as without overlap.
//
// GUI thread only: the final render waits in a nested event loop, so the
// progress dialog's Cancel keeps working.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/core/VLResult.h"
#include "imaging/io/ImageIO.h"
#include "model/ParameterSet.h"
#include "render/OverlappedFiles.h"
#include "render/ProgressAbortDelegate.h"

class QDateTime;

class RenderDelegate : public ProgressAbortDelegate {
public:
    ~RenderDelegate() override;

    // False stops the whole run before the first file.
    virtual bool BeginBatch(const QStringList& paths) = 0;
    // File `index` (from 0) starts.
    virtual void BeginFile(int index, const QString& path, const ParameterSet& parameters) = 0;
    // The current file's pixels, or null after appending a line to `errors`.
    // Sets the layout and the source, image and render rectangles.
    virtual std::shared_ptr<VLImageBuffer> LoadInput(QString& errors, ::PixelLayout& layout,
                                                     PixelRect& sourceRect, PixelRect& imageRect,
                                                     PixelRect& renderRect) = 0;
    // The wanted length of the output's longer side; below 1 means full size.
    virtual int OutputLongSide() = 0;
    // A file's render is over (output may be null).
    virtual void SaveOutput(const std::shared_ptr<VLImageBuffer>& output, VLResult result,
                            QString& errors) = 0;
    // The run is over.
    virtual void ShowErrors(const QString& errors) = 0;
    virtual QString OutputPathFor(const QString& inputPath) = 0;
    // The overlapped reading and writing this delegate offers, or null (the default): then every
    // input is loaded whole by LoadInput and every output saved whole by SaveOutput.
    virtual OverlappedFiles* Overlapped();
};

class RenderAndSaveToDiskDelegate : public RenderDelegate, private OverlappedFiles {
public:
    // inner: the progress dialog or image source that shows progress and
    // answers the abort question (not owned, may be null). An empty folder
    // means each input's own folder; with both folder and suffix empty the
    // output replaces the input.
    RenderAndSaveToDiskDelegate(ProgressAbortDelegate* inner, const QString& exportFolder,
                                const QString& nameSuffix);
    ~RenderAndSaveToDiskDelegate() override;

    bool IsAborted() override;
    void SetProgress(double fraction, QString text) override;
    void SetImageIndex(int current, int total) override;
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
    // This delegate itself, unless overlap was turned off or the delegate is a derived one (which
    // may load or save in its own way); a derived delegate that keeps this class's loading and
    // saving opts in by answering OwnOverlap().
    OverlappedFiles* Overlapped() override;
    // Overlap is on by default; off, every file is loaded and saved whole.
    void SetOverlapAllowed(bool allowed) { overlapAllowed = allowed; }

    // A load or save of this run failed (its line is in the error text).
    bool HadErrors() const { return hadErrors; }
    const QString& LastOutputPath() const { return lastOutputPath; }
    // The batch indexes of the files this run really wrote, in the order written.
    const QList<int>& SavedFileIndexes() const { return savedFileIndexes; }

protected:
    // This delegate's own overlap, or null when it was turned off.
    OverlappedFiles* OwnOverlap();

    ProgressAbortDelegate* innerDelegate;
    QString exportFolder;
    QString nameSuffix;
    QString currentPath;
    int fileCount = 0;
    int currentIndex = 0;
    int filesDone = 0;
    std::shared_ptr<ImageIO> imageFile;
    QString lastOutputPath;
    ParameterSet currentParameters;
    bool hadErrors = false;
    QList<int> savedFileIndexes;

private:
    void Prefetch(const QString& path) override;
    void DiscardPrefetch() override;
    RowGate* InputRows() override;
    bool FinishInput(QString& errors, bool stop) override;
    RowGate* BeginOutput(const std::shared_ptr<VLImageBuffer>& output) override;
    void EndOutput(bool rendered) override;
    // Appends the load error line of the exception in flight for the current path.
    void AppendLoadError(QString& errors);
    float JpegQuality() const;

    bool overlapAllowed = true;
    // The current file's decode while it runs, the next file's started early, the current
    // file's encode, and a failure to start that encode (reported as SaveOutput would).
    std::unique_ptr<BackgroundLoad> loading;
    std::unique_ptr<BackgroundLoad> prefetched;
    std::unique_ptr<BackgroundSave> saving;
    std::exception_ptr saveStartFailure;
};

// The delegate of renders for the filter plug-in: the image source reads
// and writes the pixels, so nothing is loaded or saved here.
class RemoteRenderDelegate : public RenderAndSaveToDiskDelegate {
public:
    RemoteRenderDelegate(ProgressAbortDelegate* inner, const QString& exportFolder,
                         const QString& nameSuffix);

    bool BeginBatch(const QStringList& paths) override;
    void BeginFile(int index, const QString& path, const ParameterSet& parameters) override;
    void SaveOutput(const std::shared_ptr<VLImageBuffer>& output, VLResult result,
                    QString& errors) override;
    void ShowErrors(const QString& errors) override;
};

class Renderer : public QObject {
    Q_OBJECT

public:
    Renderer();
    ~Renderer() override;

    // Renders the files to the delegate (see the header comment).
    VLResult RenderFiles(RenderDelegate* delegate, const QList<int>& ids);

    // The same for files that go back to the filter plug-in: the image
    // source reads the source and mask and takes the result.
    VLResult RenderFilesForHost(RenderDelegate* delegate, const QList<int>& ids);
};

// Records the usage event "FinalRender" of one file.
void LogFinalRender(VLResult result, const QDateTime& start, const VLImageBuffer* input,
                    const ParameterSet& parameters);

// Resamples source (its rectangle) onto destination (its rectangle) with the
// filter kind; 1 or 2 bytes per sample, else std::exception.
void ResizeBuffer(VLImageBuffer& destination, const ::PixelLayout& destinationLayout,
                  const VLImageBuffer& source, const ::PixelLayout& sourceLayout,
                  const PixelRect& sourceRect, const PixelRect& destinationRect, int filter);

// folder (or the input's own folder when empty) + the input's base name (up
// to the first dot) + suffix + "." + the input's complete suffix.
QString OutputPathForFolder(const QString& inputPath, const QString& folder, const QString& suffix);
