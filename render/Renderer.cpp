/*
 * Renders a list of files one after another with one filter and combines the outcomes into one
 * result code. The disk run loads a file into a buffer, shrinks it on request, renders into a
 * second buffer and has the delegate save that; in the host run the image source supplies and
 * takes the pixels. With overlap, decoding and encoding run beside the render, tied to it by row
 * gates. The delegate keeps the current path, load and save as shared state, so BeginFile,
 * LoadInput, BeginOutput, FinishInput, EndOutput and SaveOutput must come in that order.
 */
#include "render/Renderer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSize>
#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <typeinfo>
#include <utility>

#include "imaging/PixelPages.h"
#include "imaging/ScaleImageRegion.h"
#include "imaging/core/Image.h"
#include "imaging/core/RowGate.h"
#include "imaging/io/ImageIOException.h"
#include "model/Filter.h"
#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/PresetNaming.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"
#include "system/Preferences.h"
#include "system/UsageReport.h"
#include "system/UserPrompt.h"

namespace {

// Null without a filter context, so a caller needs a fallback, as LoadInput has for the pixel
// layout.
IHostAdapter* ContextSource() {
    const GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->HostAdapter() : nullptr;
}

QString FilterTitle() {
    const GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->GetFilter()->FilterName() : QStringLiteral("Emulsor");
}

// The worst of two results: -108 over -1 over 1 over 0.
VLResult Worse(VLResult a, VLResult b) {
    VLResult total = a;
    CombineRenderResults(total, b);
    return total;
}

// A localised text of the parameters: the "en-us" entry of the locale map,
// else the plain key.
QString LocalisedText(const ParameterSet& parameters, int mapKey, int plainKey) {
    // A missing or non-map value converts to an empty map, whose lookup gives an empty string, so
    // sets without a locale map fall through to the plain key.
    const QVariantMap map = parameters.value(mapKey).toMap();
    const QString english = map.value(QStringLiteral("en-us")).toString();
    if (!english.isEmpty()) {
        return english;
    }
    return parameters.value(plainKey).toString();
}

// The start both runs share: the filter context's image source, a fresh filter
// of the context's kind for the whole run, and the delegate's go-ahead for the
// paths of every file. False ends the run with -1.
bool BeginRun(RenderDelegate* delegate, const QList<int>& ids, IHostAdapter*& source,
              std::shared_ptr<Filter>& filter) {
    GeneralFilter* context = GeneralFilter::Instance();
    if (delegate == nullptr || context == nullptr || context->HostAdapter() == nullptr) {
        return false;
    }
    source = context->HostAdapter();
    // A null filter does not end the run here. Both loops test for it and let each file fail with
    // -1 instead.
    filter = CreateFilter(context->GetFilter()->Kind());
    QStringList paths;
    for (const int id : ids) {
        paths.append(source->FilePath(id));
    }
    return delegate->BeginBatch(paths);
}

// The file's parameters as the render takes them: every key the set lacks
// takes its registered default, so an empty or partial set never renders as
// zeros, and every number is within its control's range.
ParameterSet CompletedParameters(const ParameterSet& parameters) {
    ParameterSet completed = parameters;
    // Defaults go in before the bounds are applied, so the added values pass through the same
    // range check as the stored ones. Both steps work on a copy, and the caller's set stays as it
    // was.
    AddMissingDefaults(completed);
    BoundToRanges(completed);
    return completed;
}

// A set whose filter mode the filter has no stages for cannot render.
bool RendersMode(const Filter& filter, const ParameterSet& parameters) {
    return !filter.ModeName(parameters.value(Key::FiMO).toInt()).isEmpty();
}

QString UnknownModeText(const QString& path) {
    return QObject::tr("Unable to render '%1': the setting has no known filter mode.\n").arg(path);
}

// A render that failed names the file and the cause; success and a cancel add nothing.
QString RenderFailureText(const QString& path, VLResult result) {
    if (result == VLResult::kOutOfMemory) {
        return QObject::tr("Unable to render '%1': Ran out of memory.\n").arg(path);
    }
    if (result == VLResult::kError) {
        return QObject::tr("Unable to render '%1': An error occurred while rendering.\n").arg(path);
    }
    return QString();
}

}  // namespace

RenderDelegate::~RenderDelegate() = default;

// Null tells RenderFiles to treat the input as loaded whole and to save only after the render; a
// delegate opts in to overlap by overriding this.
OverlappedFiles* RenderDelegate::Overlapped() {
    return nullptr;
}

// ---------------------------------------------------------------------------
// RenderAndSaveToDiskDelegate

RenderAndSaveToDiskDelegate::RenderAndSaveToDiskDelegate(ProgressAbortDelegate* inner,
                                                         const QString& folder,
                                                         const QString& suffix)
    : innerDelegate(inner),
      exportFolder(folder),
      nameSuffix(suffix),
      imageFile(std::make_shared<ImageIO>()),
      currentParameters(EmptySettingsRecord()) {}

RenderAndSaveToDiskDelegate::~RenderAndSaveToDiskDelegate() {
    // The background work ends before the objects it uses.
    saving.reset();
    loading.reset();
    prefetched.reset();
}

// Without an inner delegate nothing can ask for a stop, so the run goes on to its last file.
bool RenderAndSaveToDiskDelegate::IsAborted() {
    return innerDelegate != nullptr && innerDelegate->IsAborted();
}

// The render's own text is dropped and the current file's path is shown in its place.
void RenderAndSaveToDiskDelegate::SetProgress(double fraction, QString /*text*/) {
    if (innerDelegate != nullptr) {
        innerDelegate->SetProgress(fraction, currentPath);
    }
}

void RenderAndSaveToDiskDelegate::SetImageIndex(int current, int total) {
    if (innerDelegate != nullptr) {
        innerDelegate->SetImageIndex(current, total);
    }
}

bool RenderAndSaveToDiskDelegate::BeginBatch(const QStringList& paths) {
    fileCount = static_cast<int>(paths.size());
    filesDone = 0;
    return true;
}

void RenderAndSaveToDiskDelegate::BeginFile(int index, const QString& path,
                                            const ParameterSet& parameters) {
    // Index and path are set first because the later steps for this file read them: LoadInput
    // opens currentPath, Prefetch compares against it, and SaveOutput derives the target from it
    // and records currentIndex.
    currentIndex = index;
    currentPath = path;
    SetImageIndex(filesDone, fileCount);
    // The file's bar and name start with the file, not at its render's first report.
    if (innerDelegate != nullptr) {
        innerDelegate->SetProgress(0.0, currentPath);
    }
    currentParameters = parameters;
}

std::shared_ptr<VLImageBuffer> RenderAndSaveToDiskDelegate::LoadInput(QString& errors,
                                                                      ::PixelLayout& layout,
                                                                      PixelRect& sourceRect,
                                                                      PixelRect& imageRect,
                                                                      PixelRect& renderRect) {
    // Ends a load left from the previous file before imageFile is replaced or reused below.
    loading.reset();
    try {
        if (Overlapped() != nullptr) {
            std::unique_ptr<BackgroundLoad> load;
            // A load started ahead is used only if it was for this very path. Any other one is
            // dropped before a new load begins, so at most one of them is held here.
            if (prefetched && prefetched->Path() == currentPath) {
                load = std::move(prefetched);
            } else {
                prefetched.reset();
                load = std::make_unique<BackgroundLoad>(currentPath);
            }
            // A header that could not be read surfaces here, before the load's file object is
            // taken over, and ends in the same error text as any other load failure.
            load->RethrowHeaderFailure();
            imageFile = load->File();
            // A load that decodes in place is kept in loading, and the buffer is returned while
            // its rows are still arriving; InputRows then gives the gate to wait on. Any other
            // load is finished here, so the buffer is complete on return.
            if (load->InPlace()) {
                loading = std::move(load);
            } else {
                load->Finish();
            }
        } else {
            imageFile->Load(currentPath);
        }
        std::shared_ptr<VLImageBuffer> buffer = imageFile->image;
        if (!buffer) {
            throw std::runtime_error("no image");
        }
        // The image source decides how the channels are read. Without one the layout is RGB with 3
        // channels, and the third argument is true just for a four-channel buffer.
        if (IHostAdapter* source = ContextSource()) {
            layout = source->PixelLayout(buffer);
        } else {
            layout = ::PixelLayout(::PixelLayout::kModeRGB, 3, buffer->channels == 4);
        }
        // All three rectangles start as the whole image: a file on disk is rendered in full, with
        // no offset between source, image and render area.
        sourceRect = buffer->bounds;
        imageRect = buffer->bounds;
        renderRect = buffer->bounds;
        return buffer;
    } catch (...) {
        AppendLoadError(errors);
    }
    // An error can also come after loading was set, for instance when the load has no image.
    // Clearing it keeps InputRows and FinishInput from using the failed load.
    loading.reset();
    return nullptr;
}

void RenderAndSaveToDiskDelegate::AppendLoadError(QString& errors) {
    // Rethrows the exception being handled to sort it by type, so this may be called only from
    // inside a catch block; with no exception active, the bare throw would end the program.
    try {
        throw;
    } catch (const ImageIOException& error) {
        errors += QObject::tr("Unable to load '%1': %2\n").arg(currentPath, error.Message());
    } catch (const std::bad_alloc&) {
        errors += QObject::tr("Unable to load '%1': Ran out of memory.\n").arg(currentPath);
    } catch (...) {
        errors += QObject::tr("Unable to load '%1'. Please verify that it is a valid %2 image.\n")
                      .arg(currentPath, ImageIO::FormatName(currentPath));
    }
    hadErrors = true;
}

// Zero means no resizing; RenderFiles scales the input only for values from 1 upwards.
int RenderAndSaveToDiskDelegate::OutputLongSide() {
    return 0;
}

float RenderAndSaveToDiskDelegate::JpegQuality() const {
    // The stored level is a percentage and the encoder takes a fraction: 85 becomes 0.85.
    return static_cast<float>(Preferences().JpegCompressionLevel()) * 0.01f;
}

void RenderAndSaveToDiskDelegate::SaveOutput(const std::shared_ptr<VLImageBuffer>& output,
                                             VLResult result, QString& errors) {
    ++filesDone;
    SetImageIndex(filesDone, fileCount);
    // An encode that ran beside the render is committed here or, when the render did not
    // succeed, dropped with its file.
    std::unique_ptr<BackgroundSave> encoded = std::move(saving);
    // Both members are emptied into locals at once, so whichever way this returns, the next file
    // inherits neither an encode nor a start failure. On the early return below, the local's
    // destructor drops the unfinished save.
    const std::exception_ptr startFailure = std::exchange(saveStartFailure, nullptr);
    if (result != VLResult::kSuccess) {
        return;
    }
    try {
        lastOutputPath = OutputPathFor(currentPath);
        // A failure from BeginOutput was held back until now and is thrown inside this try, so it
        // gets the same message as a save that fails here.
        if (startFailure) {
            std::rethrow_exception(startFailure);
        }
        // With an encode that ran beside the render, the pixels are already on their way and only
        // the commit is left. Otherwise the whole output is encoded and written now.
        if (encoded) {
            encoded->Commit();
        } else {
            imageFile->SaveOverOriginal(currentPath, lastOutputPath, output, JpegQuality());
        }
        // Reached only when the commit or save did not throw, so the list holds just the files
        // that were really written.
        savedFileIndexes.append(currentIndex);
        return;
    } catch (const ImageIOException& error) {
        errors += QObject::tr("Unable to save '%1': %2\n").arg(currentPath, error.Message());
    } catch (const std::bad_alloc&) {
        errors += QObject::tr("Unable to save '%1': Ran out of memory.\n").arg(currentPath);
    } catch (...) {
        errors += QObject::tr("Unable to save '%1'. Please verify that it is a valid %2 image.")
                      .arg(currentPath, ImageIO::FormatName(currentPath)) +
                  QLatin1Char('\n');
    }
    hadErrors = true;
}

void RenderAndSaveToDiskDelegate::ShowErrors(const QString& errors) {
    if (errors.isEmpty()) {
        return;
    }
    UserPrompt::Request request;
    request.style = UserPrompt::Style::kTextReport;
    request.owner = UserPrompt::Owner::kActiveWindow;
    request.title = FilterTitle();
    request.text = errors;
    CurrentPrompt().Ask(request);
}

QString RenderAndSaveToDiskDelegate::OutputPathFor(const QString& inputPath) {
    return OutputPathForFolder(inputPath, exportFolder, nameSuffix);
}

OverlappedFiles* RenderAndSaveToDiskDelegate::Overlapped() {
    // A derived delegate may load or save in its own way, which overlap would go around.
    return typeid(*this) == typeid(RenderAndSaveToDiskDelegate) ? OwnOverlap() : nullptr;
}

// With overlapAllowed off, RenderFiles gets null and falls back to loading, rendering and saving
// in sequence.
OverlappedFiles* RenderAndSaveToDiskDelegate::OwnOverlap() {
    return overlapAllowed ? this : nullptr;
}

namespace {

// The file a path names once links are followed; the cleaned absolute path for one that does not
// exist (yet).
QString ResolvedFile(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, which is normal for an output not
    // yet written; the absolute path still allows a comparison then.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

void RenderAndSaveToDiskDelegate::Prefetch(const QString& path) {
    prefetched.reset();
    // A file that the current file's save replaces must be read after that save.
    const QString next = ResolvedFile(path);
    // If a.jpg is saved as b.jpg and b.jpg is the next input, reading ahead would pick up the old
    // b.jpg. Links are resolved on both sides, so two names of one file match. Skipping costs only
    // time, since LoadInput then starts its own load.
    if (next == ResolvedFile(currentPath) || next == ResolvedFile(OutputPathFor(currentPath))) {
        return;
    }
    try {
        prefetched = std::make_unique<BackgroundLoad>(path, true);
    } catch (const std::system_error&) {
        // No thread to read ahead with: the file is read in its turn.
        prefetched.reset();
    }
}

void RenderAndSaveToDiskDelegate::DiscardPrefetch() {
    prefetched.reset();
}

// The gate belongs to the load, so the pointer is good only until FinishInput or the next
// LoadInput ends that load.
RowGate* RenderAndSaveToDiskDelegate::InputRows() {
    return loading ? loading->Rows() : nullptr;
}

bool RenderAndSaveToDiskDelegate::FinishInput(QString& errors, bool stop) {
    if (!loading) {
        return true;
    }
    // Moving the load out first means that a second call finds nothing to finish and returns true,
    // whatever the first call returned.
    const std::unique_ptr<BackgroundLoad> load = std::move(loading);
    // After a cancel the remaining rows are not wanted, so the decoder is told to stop before it
    // is waited for.
    if (stop) {
        load->Stop();
    }
    try {
        load->Finish();
        return true;
    } catch (...) {
        AppendLoadError(errors);
    }
    // A file that could not be read is not written.
    saving.reset();
    // The start failure is cleared along with the save: RenderFiles skips SaveOutput for a file
    // that failed to load, so nothing else would clear it before the next file's output begins.
    saveStartFailure = nullptr;
    return false;
}

RowGate* RenderAndSaveToDiskDelegate::BeginOutput(const std::shared_ptr<VLImageBuffer>& output) {
    saving.reset();
    saveStartFailure = nullptr;
    // Encoding beside the render is used only while the input is itself still held as a running
    // load. In the other cases null makes the render report no rows, and SaveOutput writes the
    // finished buffer.
    if (!output || !loading) {
        return nullptr;
    }
    try {
        ImageIO::PendingSavePtr save =
            imageFile->BeginSave(currentPath, OutputPathFor(currentPath));
        // The background save takes over the pending save and shares the image file and the output
        // buffer, so both stay alive while it encodes.
        saving =
            std::make_unique<BackgroundSave>(imageFile, std::move(save), output, JpegQuality());
        // The returned gate is part of saving and must not be used once saving is reset or moved
        // out. RenderFiles keeps to this, as its job is gone before SaveOutput runs.
        return &saving->Rows();
    } catch (const std::system_error&) {
        // No thread to encode beside the render: the output is saved once it is rendered.
        saving.reset();
    } catch (...) {
        // Reported by SaveOutput, where the whole save would have failed the same way.
        saveStartFailure = std::current_exception();
    }
    return nullptr;
}

void RenderAndSaveToDiskDelegate::EndOutput(bool rendered) {
    if (!saving) {
        return;
    }
    // Moving the gate to its total releases any rows the render did not report itself, so the
    // encoder can reach the end. Closing it tells the encoder that no more rows will come, so it
    // does not wait for them.
    if (rendered) {
        saving->Rows().Advance(saving->Rows().Total());
    } else {
        saving->Rows().Close();
    }
}

// ---------------------------------------------------------------------------
// RemoteRenderDelegate

RemoteRenderDelegate::RemoteRenderDelegate(ProgressAbortDelegate* inner,
                                           const QString& exportFolder, const QString& nameSuffix)
    : RenderAndSaveToDiskDelegate(inner, exportFolder, nameSuffix) {}

bool RemoteRenderDelegate::BeginBatch(const QStringList& /*paths*/) {
    return true;
}

void RemoteRenderDelegate::BeginFile(int /*index*/, const QString& /*path*/,
                                     const ParameterSet& /*parameters*/) {}

// Output, result and error text are left untouched; only the count and the displayed index move
// on.
void RemoteRenderDelegate::SaveOutput(const std::shared_ptr<VLImageBuffer>& /*output*/,
                                      VLResult /*result*/, QString& /*errors*/) {
    ++filesDone;
    SetImageIndex(filesDone, fileCount);
}

void RemoteRenderDelegate::ShowErrors(const QString& /*errors*/) {}

// ---------------------------------------------------------------------------
// Renderer

Renderer::Renderer() : QObject(nullptr) {}

Renderer::~Renderer() = default;

// A file that fails to load, render or save does not stop the ones after it; only a cancel ends
// the loop early. The returned code is the worst over the files reached.
VLResult Renderer::RenderFiles(RenderDelegate* delegate, const QList<int>& ids) {
    IHostAdapter* source = nullptr;
    std::shared_ptr<Filter> filter;
    if (!BeginRun(delegate, ids, source, filter)) {
        return VLResult::kError;
    }
    QString errors;
    OverlappedFiles* overlap = delegate->Overlapped();

    bool rendered = false;
    // Results combine by severity and not by order: a success, then a failed load, then a cancel
    // give 0, -1 and 1, and the run returns -1 because an error outranks a cancel.
    VLResult total = VLResult::kSuccess;
    for (int i = 0; i < ids.size(); ++i) {
        const int id = ids.at(i);
        const QString path = source->FilePath(id);
        const ParameterSet parameters = CompletedParameters(source->FileParameters(id));
        const int seed = source->FileRandomValue(id);
        delegate->BeginFile(i, path, parameters);

        ::PixelLayout layout(::PixelLayout::kModeUnspecified, 0, false, 1, 1);
        PixelRect sourceRect;
        PixelRect imageRect;
        PixelRect renderRect;
        std::shared_ptr<VLImageBuffer> input =
            delegate->LoadInput(errors, layout, sourceRect, imageRect, renderRect);
        // A failed load has already added its text in the delegate. It still counts as rendered,
        // so that total, now -1, decides the return value.
        if (!input) {
            total = Worse(total, VLResult::kError);
            rendered = true;
            continue;
        }
        // The rows of the input still being decoded; null once it is loaded whole.
        RowGate* inputRows = overlap != nullptr ? overlap->InputRows() : nullptr;
        // Called after this file's load and before its render, so the next file can be decoded
        // meanwhile. BeginFile must have run, since Prefetch compares the next path with the
        // current one.
        if (overlap != nullptr && i + 1 < ids.size()) {
            overlap->Prefetch(source->FilePath(ids.at(i + 1)));
        }
        bool loaded = true;

        VLResult result = VLResult::kError;
        std::shared_ptr<VLImageBuffer> output;
        const QDateTime start = QDateTime::currentDateTime();
        // Remembers the length of the text so that a cause added during the render phase, such as
        // an unknown mode, is not followed by the general failure message.
        const qsizetype errorsBeforeRender = errors.size();
        try {
            if (!filter) {
                // No filter to render with: the file fails.
            } else if (!RendersMode(*filter, parameters)) {
                errors += UnknownModeText(path);
            } else {
                std::shared_ptr<VLImageBuffer> sourceBuffer = input;
                const int longSide = delegate->OutputLongSide();
                if (longSide >= 1 && inputRows != nullptr) {
                    // The resize reads the whole input.
                    inputRows = nullptr;
                    loaded = overlap->FinishInput(errors, false);
                }
                if (!loaded) {
                    // Not rendered: the file failed to load.
                } else if (longSide >= 1) {
                    // The scale brings the longer side to longSide: 4000 x 3000 with 1000 gives x
                    // = 0.25 and 1000 x 750. With 8000, x is 2, but for bounds starting at 0, 0
                    // the intersection leaves 4000 x 3000, so the image is not enlarged.
                    const double x = static_cast<double>(longSide) /
                                     std::max(input->bounds.Width(), input->bounds.Height());
                    const PixelRect bounds = input->bounds.Scaled(x).Intersected(input->bounds);
                    sourceRect = sourceRect.Scaled(x).Intersected(sourceRect);
                    imageRect = imageRect.Scaled(x).Intersected(imageRect);
                    renderRect = renderRect.Scaled(x).Intersected(renderRect);
                    sourceBuffer = std::make_shared<VLImageBuffer>(bounds, input->bytesPerSample,
                                                                   input->channels);
                    ResizeBuffer(*sourceBuffer, layout, *input, layout, input->bounds, bounds, 3);
                }
                // The mask over the render rectangle in the render's sample depth. The render
                // runs at zoom 1, so the same buffer serves as the full-size and the scaled mask.
                std::shared_ptr<VLImageBuffer> mask;
                // Replaces the initial error now that the input is ready. If reading the mask
                // fails, its code takes this place and the render is skipped.
                result = loaded ? VLResult::kSuccess : VLResult::kError;
                if (loaded && source->HasMask()) {
                    mask = std::make_shared<VLImageBuffer>(renderRect, sourceBuffer->bytesPerSample,
                                                           1);
                    result = source->ReadMask(renderRect, *mask);
                }
                if (result == VLResult::kSuccess) {
                    const QSize size(sourceBuffer->bounds.Width(), sourceBuffer->bounds.Height());
                    // The filter decides the output size from the parameters and the possibly
                    // resized source, so it need not equal the source size. The output starts at
                    // 0, 0 and keeps the source's sample size and channel count.
                    const QSize outputSize = filter->OutputSize(0, parameters, size);
                    output = std::make_shared<VLImageBuffer>(
                        PixelRect(0, 0, outputSize.width(), outputSize.height()),
                        sourceBuffer->bytesPerSample, sourceBuffer->channels);
                    // Mapped in on all cores now rather than region by region on this thread.
                    TouchPixelMemory(*output);
                    // The null image source makes the job work on its own buffers. The job only
                    // borrows the delegate and the gates, and it is destroyed at the end of this
                    // block, before the load is finished and the output saved.
                    RenderJob job(nullptr, delegate, filter, 1.0, true, parameters,
                                  source->JobFlag(), source->AutomationFlag(), layout, sourceRect,
                                  renderRect, imageRect, seed, 0, sourceBuffer, output, mask, mask);
                    // A gate here implies that overlap is set, so the call below needs no check of
                    // its own. BeginOutput may still return null, and the render then simply
                    // reports no finished rows.
                    if (inputRows != nullptr) {
                        job.sourceRows = inputRows;
                        job.resultRows = overlap->BeginOutput(output);
                    }
                    result = RenderFinalImage(job);
                }
            }
        } catch (const std::bad_alloc&) {
            // Exceptions become result codes inside the loop, so one file that runs out of memory
            // does not keep the rest from being rendered.
            result = VLResult::kOutOfMemory;
        } catch (...) {
            result = VLResult::kError;
        }
        if (overlap != nullptr) {
            // Pixels that failed to decode fail the load, whatever the render made of them.
            loaded = loaded && overlap->FinishInput(errors, result == VLResult::kAborted);
            // Comes after FinishInput because the render may have succeeded on pixels whose decode
            // failed. Releasing the rows before that is known would let the encoder complete a bad
            // file.
            overlap->EndOutput(loaded && result == VLResult::kSuccess);
        }
        if (!loaded) {
            total = Worse(total, VLResult::kError);
            rendered = true;
            // The load failure is what gets counted, yet a cancel must still end the run and not
            // go on to the next file.
            if (result == VLResult::kAborted) {
                break;
            }
            continue;
        }
        if (errors.size() == errorsBeforeRender) {
            errors += RenderFailureText(path, result);
        }
        // Files that failed to load never get here, so the usage report covers only files that
        // reached the render phase.
        LogFinalRender(result, start, input.get(), parameters);
        const qsizetype errorLength = errors.size();
        // Called after a failure or cancel too, with a null output, because the delegate must
        // count the file and drop an encode that was started for it.
        delegate->SaveOutput(result == VLResult::kSuccess ? output : nullptr, result, errors);
        rendered = true;
        total = Worse(total, result);
        // SaveOutput returns nothing, so a failed save shows only as longer error text. It turns
        // the total into -1 even though the render succeeded.
        if (errors.size() != errorLength) {
            total = Worse(total, VLResult::kError);
        }
        if (result == VLResult::kAborted) {
            break;
        }
    }
    // After a cancel the next file gets nothing, not even its decode.
    if (overlap != nullptr) {
        overlap->DiscardPrefetch();
    }
    delegate->ShowErrors(errors);
    // An empty list never sets rendered and so returns -1, not success.
    return rendered ? total : VLResult(VLResult::kError);
}

// Renders through the image source, without loading, resizing or overlap. Unlike RenderFiles it
// adds no failure text of its own: a failed render shows in the returned code, and errors holds
// only what the delegate writes there.
VLResult Renderer::RenderFilesForHost(RenderDelegate* delegate, const QList<int>& ids) {
    IHostAdapter* source = nullptr;
    std::shared_ptr<Filter> filter;
    if (!BeginRun(delegate, ids, source, filter)) {
        return VLResult::kError;
    }
    QString errors;
    bool rendered = false;
    VLResult total = VLResult::kSuccess;
    for (int i = 0; i < ids.size(); ++i) {
        const int id = ids.at(i);
        const ParameterSet parameters = CompletedParameters(source->FileParameters(id));
        const int seed = source->FileRandomValue(id);
        delegate->BeginFile(i, source->FilePath(id), parameters);
        // This value stands when the filter is missing or does not know the mode, so such a file
        // is logged and counted as -1 without a render.
        VLResult result = VLResult::kError;
        const QDateTime start = QDateTime::currentDateTime();
        try {
            if (filter && RendersMode(*filter, parameters)) {
                // The document bounds serve as source rectangle, the filter bounds as render area
                // and the image bounds as the size reference. The four null buffers are not
                // needed, as pixels, mask and result all pass through source.
                RenderJob job(source, delegate, filter, 1.0, true, parameters, source->JobFlag(),
                              source->AutomationFlag(), source->PixelLayout(nullptr),
                              source->DocumentBounds(), source->FilterBounds(),
                              source->ImageBounds(), seed, 0, nullptr, nullptr, nullptr, nullptr);
                result = RenderFinalImage(job);
            }
        } catch (const std::bad_alloc&) {
            result = VLResult::kOutOfMemory;
        } catch (...) {
            result = VLResult::kError;
        }
        LogFinalRender(result, start, nullptr, parameters);
        delegate->SaveOutput(nullptr, result, errors);
        rendered = true;
        total = Worse(total, result);
        if (result == VLResult::kAborted) {
            break;
        }
    }
    delegate->ShowErrors(errors);
    return rendered ? total : VLResult(VLResult::kError);
}

// A failed or cancelled render reports its result code alone; the setting, timing and image
// details are added only on success. A null input marks a host run, whose size and depth come from
// the image source.
void LogFinalRender(VLResult result, const QDateTime& start, const VLImageBuffer* input,
                    const ParameterSet& parameters) {
    UsageReporter& reporter = CurrentUsageReporter();
    const QString event = QStringLiteral("FinalRender");
    reporter.WriteSessionReport();
    reporter.AddEventValue(event, QStringLiteral("Result"), QString::number(result.Value()));
    if (result == VLResult::kSuccess) {
        const GeneralFilter* context = GeneralFilter::Instance();
        IHostAdapter* source = context != nullptr ? context->HostAdapter() : nullptr;
        const QString category = LocalisedText(parameters, Key::SElc, Key::SEca);
        const QString name = LocalisedText(parameters, Key::SEls, Key::SEna);
        reporter.AddEventValue(event, QStringLiteral("Category"), EscapeFileName(category));
        reporter.AddEventValue(event, QStringLiteral("Setting"), EscapeFileName(name));
        reporter.AddEventValue(
            event, QStringLiteral("SettingModified"),
            parameters.value(Key::SEmo).toBool() ? QStringLiteral("YES") : QStringLiteral("NO"));
        const QString settingType = parameters.value(Key::SEus).toBool()
                                        ? QStringLiteral("UserSetting")
                                        : QStringLiteral("FactorySetting");
        // The report carries the type twice; the report server's figures count it so.
        reporter.AddEventValue(event, QStringLiteral("SettingType"), settingType);
        reporter.AddEventValue(event, QStringLiteral("SettingType"), settingType);
        const QString mode =
            context != nullptr ? context->GetFilter()->ModeName(parameters.value(Key::FiMO).toInt())
                               : QString();
        reporter.AddEventValue(event, QStringLiteral("FilterUsed"), mode);
        // Measured from before the render to this call, which precedes the save: 1534 ms is
        // reported as 1.534.
        const double seconds = start.msecsTo(QDateTime::currentDateTime()) / 1000.0;
        reporter.AddEventValue(event, QStringLiteral("TimeTaken"),
                               QStringLiteral("%1").arg(seconds, 0, 'g', -1));
        const bool hasMask = source != nullptr && source->HasMask();
        reporter.AddEventValue(event, QStringLiteral("HasMask"),
                               hasMask ? QStringLiteral("YES") : QStringLiteral("NO"));
        PixelRect area;
        int bytesPerSample = 1;
        if (input != nullptr) {
            area = input->bounds;
            // The depth is reported in bits per sample, so 2 bytes give 16. With neither an input
            // nor a source the preset of 1 byte gives 8.
            bytesPerSample = input->bytesPerSample;
        } else if (source != nullptr) {
            area = source->DocumentBounds();
            bytesPerSample = source->BytesPerSample();
        }
        reporter.AddEventValue(event, QStringLiteral("Area"),
                               QStringLiteral("%1x%2").arg(area.Width()).arg(area.Height()));
        reporter.AddEventValue(event, QStringLiteral("ColorDepth"),
                               QString::number(8 * bytesPerSample));
        reporter.AddEventValue(event, QStringLiteral("OutputInNewLayer"),
                               QString::number(Preferences().OutputOnNewLayer()));
    }
    reporter.WriteSessionReport();
}

void ResizeBuffer(VLImageBuffer& destination, const ::PixelLayout& destinationLayout,
                  const VLImageBuffer& source, const ::PixelLayout& sourceLayout,
                  const PixelRect& sourceRect, const PixelRect& destinationRect, int filter) {
    // The destination's sample size picks the pixel type for both views, so the source must have
    // the same depth. Sizes other than 1 and 2 bytes throw, which RenderFiles turns into -1 for
    // that file.
    if (destination.bytesPerSample == 1) {
        Image<unsigned char> to(destinationLayout, destination);
        const Image<unsigned char> from(sourceLayout, source);
        ScaleImageRegion(to, from, sourceRect, destinationRect, filter);
    } else if (destination.bytesPerSample == 2) {
        Image<unsigned short> to(destinationLayout, destination);
        const Image<unsigned short> from(sourceLayout, source);
        ScaleImageRegion(to, from, sourceRect, destinationRect, filter);
    } else {
        throw std::exception();
    }
}

QString OutputPathForFolder(const QString& inputPath, const QString& folder,
                            const QString& suffix) {
    const QFileInfo input(inputPath);
    // An empty folder means next to the input. The separator is added only when missing, and a
    // backslash at the end is accepted as well.
    QString base = folder.isEmpty() ? input.absolutePath() : folder;
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\'))) {
        base += QLatin1Char('/');
    }
    // The name is split at its first dot, so the suffix lands before all extensions: photo.v2.jpg
    // with suffix _out becomes photo_out.v2.jpg. With no folder and an empty suffix the result
    // names the input itself.
    return base + input.baseName() + suffix + QLatin1Char('.') + input.completeSuffix();
}
