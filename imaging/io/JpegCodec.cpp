#include "imaging/io/JpegCodec.h"

#include <unistd.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "imaging/core/PixelConversion.h"
#include "imaging/io/ImageIOException.h"
#include "imaging/io/JpegMetadata.h"

namespace {

// Scans beyond this many mean a hostile progressive file, not a photograph.
constexpr int kMaxScans = 1000;

// The markers a decoder keeps: every application segment and the comments. A save copies those it
// does not change; the others (the JFIF header, the ICC chunks, EXIF) it writes itself.
constexpr int kKeptMarkers[] = {
    JPEG_APP0,      JPEG_APP0 + 1,  JPEG_APP0 + 2,  JPEG_APP0 + 3,  JPEG_APP0 + 4,  JPEG_APP0 + 5,
    JPEG_APP0 + 6,  JPEG_APP0 + 7,  JPEG_APP0 + 8,  JPEG_APP0 + 9,  JPEG_APP0 + 10, JPEG_APP0 + 11,
    JPEG_APP0 + 12, JPEG_APP0 + 13, JPEG_APP0 + 14, JPEG_APP0 + 15, JPEG_COM,
};

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    int messageCode = 0;
    bool truncated = false;
    int writeErrno = 0;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    errors->messageCode = errors->base.msg_code;
    std::longjmp(errors->jump, 1);
}

// Warnings after which the library would go on inventing pixels: the file or a scan's data ends
// early, or the entropy-coded data is damaged. Stray bytes before a marker are skipped by the
// library without touching a pixel, as every viewer does; they are no such sign.
bool IsDataWarning(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
            return true;
        default:
            return false;
    }
}

// Arithmetic decoding that reaches a marker goes on with zeros, without a warning: a sequential
// arithmetic-coded frame whose data reaches the end of the image (or any marker but a restart
// marker) with more than its last row of MCUs still to decode has run out of data, and the rest
// would be made up. Progressive frames are not judged so: their refinement scans may rightly code
// whole rows in no bytes.
bool ArithmeticDataEndedEarly(const jpeg_decompress_struct& cinfo) {
    const int marker = cinfo.unread_marker;
    const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
    return cinfo.arith_code && !cinfo.progressive_mode && marker != 0 && !restart &&
           cinfo.input_iMCU_row + 1 < cinfo.total_iMCU_rows;
}

void EmitMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0) {
        // A damaged or short file would decode to its claimed size as grey padding; a hostile
        // header can claim gigabytes that way. Stop at the first sign instead.
        if (IsDataWarning(errors->base.msg_code)) {
            errors->truncated = true;
            errors->messageCode = errors->base.msg_code;
            std::longjmp(errors->jump, 1);
        }
        errors->base.num_warnings++;
    }
}

void OutputMessage(j_common_ptr) {}

// The library ran out of its working memory (or of the memory it may use).
bool IsOutOfMemory(const ErrorManager& errors) {
    return errors.messageCode == JERR_OUT_OF_MEMORY || errors.messageCode == JERR_NO_BACKING_STORE;
}

void InstallErrorManager(ErrorManager& errors) {
    jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.emit_message = EmitMessage;
    errors.base.output_message = OutputMessage;
}

// Also stops the reading of a multi-scan frame whose arithmetic-coded data ends early.
void LimitScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) {
        return;
    }
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
        ERREXIT(cinfo, JERR_BAD_SCAN_SCRIPT);
    }
    if (ArithmeticDataEndedEarly(*decompress)) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
    }
}

// The fewest bytes whose Huffman-coded scans can reach every row: each block of a scan takes at
// least one bit, and at least the component with the fewest blocks must be coded.
int64_t MinimumHuffmanBytes(const jpeg_decompress_struct& cinfo) {
    int64_t fewest = std::numeric_limits<int64_t>::max();
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        fewest = std::min<int64_t>(fewest, int64_t{comp.width_in_blocks} * comp.height_in_blocks);
    }
    return cinfo.num_components > 0 ? fewest / 8 : 0;
}

}  // namespace

struct JpegDecoder::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    std::FILE* file = nullptr;
    bool created = false;
    bool headerRead = false;
};

JpegDecoder::JpegDecoder(ImageFileHandle file) : state_(std::make_unique<State>()) {
    state_->file = ::fdopen(file.Get(), "rb");
    if (state_->file == nullptr) {
        throw ImageIOException(ImageIOException::kReadError);
    }
    file.Release();
}

JpegDecoder::~JpegDecoder() {
    if (state_->created) {
        jpeg_destroy_decompress(&state_->cinfo);
    }
    if (state_->file != nullptr) {
        std::fclose(state_->file);
    }
}

namespace {

// A data source that reads the file with pread from its start, leaving the descriptor's offset
// (which the decoder proper reads from) alone.
struct PreadSource {
    jpeg_source_mgr base;
    int fd = -1;
    off_t offset = 0;
    JOCTET buffer[1 << 16];
};

void InstallPreadSource(jpeg_decompress_struct* cinfo, PreadSource* source);

// Where a decoder reads its data: the file through the library's own source, or the pread source.
struct DecoderInput {
    std::FILE* file = nullptr;
    PreadSource* pread = nullptr;
    // The decoder proper keeps the markers a save copies; a check of the data needs none.
    bool keepMarkers = false;
};

// The parts of decoding that run under the library's error exit. Each answers false after the
// library gave up; locals are plain data so that the jump skips no destructor.

// Creates the decompressor over its input and reads everything up to the first scan.
bool StartDecoder(jpeg_decompress_struct* cinfo, ErrorManager* errors, jpeg_progress_mgr* progress,
                  const DecoderInput& input, bool* created) {
    InstallErrorManager(*errors);
    cinfo->err = &errors->base;
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    *created = true;
    progress->progress_monitor = LimitScans;
    cinfo->progress = progress;
    if (input.pread != nullptr) {
        InstallPreadSource(cinfo, input.pread);
    } else {
        jpeg_stdio_src(cinfo, input.file);
    }
    if (input.keepMarkers) {
        for (const int marker : kKeptMarkers) {
            jpeg_save_markers(cinfo, marker, 0xFFFF);
        }
    }
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// Rows decoded between two reports to a RowsDecoded.
constexpr JDIMENSION kReportRows = 16;

// Decodes every row into data, or with data null into the one row of scratch. onRows, when given,
// hears of the finished rows; its false sets *stopped and ends the decode.
bool DecodeRows(jpeg_decompress_struct* cinfo, ErrorManager* errors, unsigned char* data,
                unsigned char* scratch, int32_t rowBytes, int32_t height, long workingMemory,
                const RowsDecoded* onRows = nullptr, volatile bool* stopped = nullptr) {
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    // Bounds the whole-image coefficient arrays of progressive files; beyond it the library
    // fails (it has no backing store) instead of taking the machine's memory.
    cinfo->mem->max_memory_to_use = workingMemory;
    cinfo->out_color_space = JCS_EXT_RGB;
    jpeg_start_decompress(cinfo);
    if (static_cast<int32_t>(cinfo->output_height) != height || cinfo->output_components != 3) {
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = data != nullptr
                           ? data + static_cast<std::ptrdiff_t>(cinfo->output_scanline) * rowBytes
                           : scratch;
        jpeg_read_scanlines(cinfo, &row, 1);
        if (ArithmeticDataEndedEarly(*cinfo)) {
            WARNMS(cinfo, JWRN_JPEG_EOF);
        }
        if (onRows != nullptr && cinfo->output_scanline % kReportRows == 0 &&
            cinfo->output_scanline < cinfo->output_height &&
            !(*onRows)(static_cast<int32_t>(cinfo->output_scanline))) {
            *stopped = true;
            return false;
        }
    }
    // The end of the data is read before the last rows count as final: damage found there fails
    // the decode just as it fails one without reports.
    jpeg_finish_decompress(cinfo);
    if (onRows != nullptr && !(*onRows)(height)) {
        *stopped = true;
        return false;
    }
    return true;
}

void InitPreadSource(j_decompress_ptr) {}

boolean FillPreadBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<PreadSource*>(cinfo->src);
    ssize_t n = -1;
    do {
        n = ::pread(source->fd, source->buffer, sizeof source->buffer, source->offset);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        // As the library's own sources do at the end of a file: a warning and an end marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        source->offset += n;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

void SkipPreadData(j_decompress_ptr cinfo, long count) {
    auto* source = reinterpret_cast<PreadSource*>(cinfo->src);
    while (count > static_cast<long>(source->base.bytes_in_buffer)) {
        count -= static_cast<long>(source->base.bytes_in_buffer);
        FillPreadBuffer(cinfo);
    }
    if (count > 0) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void TermPreadSource(j_decompress_ptr) {}

void InstallPreadSource(jpeg_decompress_struct* cinfo, PreadSource* source) {
    source->base.init_source = InitPreadSource;
    source->base.fill_input_buffer = FillPreadBuffer;
    source->base.skip_input_data = SkipPreadData;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = TermPreadSource;
    cinfo->src = &source->base;
}

// Decodes the whole file once into a single row and answers whether its data reaches its end;
// false also when the library gives up. Used before a frame is allocated for arithmetic-coded
// data, which can claim a frame of any size in a few bytes.
bool DataCoversTheFrame(int fd, int32_t rowBytes, long workingMemory) {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    jpeg_progress_mgr progress{};
    auto source = std::make_unique<PreadSource>();
    source->fd = fd;
    std::unique_ptr<unsigned char[]> row(new unsigned char[static_cast<size_t>(rowBytes)]);
    bool created = false;
    DecoderInput input;
    input.pread = source.get();
    const bool covered = StartDecoder(&cinfo, &errors, &progress, input, &created) &&
                         DecodeRows(&cinfo, &errors, nullptr, row.get(), rowBytes,
                                    static_cast<int32_t>(cinfo.image_height), workingMemory);
    if (created) {
        jpeg_destroy_decompress(&cinfo);
    }
    return covered;
}

bool ReadIcc(jpeg_decompress_struct* cinfo, ErrorManager* errors, JOCTET** data,
             unsigned int* size) {
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    return jpeg_read_icc_profile(cinfo, data, size) == TRUE;
}

}  // namespace

void JpegDecoder::ReadHeader() {
    State& s = *state_;
    DecoderInput input;
    input.file = s.file;
    input.keepMarkers = true;
    if (!StartDecoder(&s.cinfo, &s.errors, &s.progress, input, &s.created)) {
        if (IsOutOfMemory(s.errors)) {
            throw std::bad_alloc();
        }
        throw ImageIOException(s.errors.messageCode == JERR_BAD_PRECISION
                                   ? ImageIOException::kBitDepth
                                   : ImageIOException::kCorrupt);
    }
    s.headerRead = true;
    if (!s.cinfo.arith_code && ImageFileSize(::fileno(s.file)) < MinimumHuffmanBytes(s.cinfo)) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // Arithmetic coding can code any frame size in a few bytes, so no file size bounds it: its
    // data is decoded once before the frame is allocated, and a file whose data ends early is
    // refused without ever taking the memory of the size it claims.
    if (s.cinfo.arith_code && !s.cinfo.progressive_mode && s.cinfo.num_components == 3) {
        const auto rowBytes = static_cast<int32_t>(std::min<int64_t>(
            int64_t{s.cinfo.image_width} * 3, std::numeric_limits<int32_t>::max()));
        const int64_t working =
            std::clamp<int64_t>(AvailableMemoryBytes(), 1, std::numeric_limits<long>::max());
        if (!DataCoversTheFrame(::fileno(s.file), rowBytes, static_cast<long>(working))) {
            throw ImageIOException(ImageIOException::kCorrupt);
        }
    }
    for (jpeg_saved_marker_ptr m = s.cinfo.marker_list; m != nullptr; m = m->next) {
        JpegMarker marker;
        marker.code = m->marker;
        marker.data.assign(m->data, m->data + m->data_length);
        markers_.push_back(std::move(marker));
    }
}

int32_t JpegDecoder::Width() const {
    return static_cast<int32_t>(state_->cinfo.image_width);
}
int32_t JpegDecoder::Height() const {
    return static_cast<int32_t>(state_->cinfo.image_height);
}
int32_t JpegDecoder::Components() const {
    return state_->cinfo.num_components;
}

bool JpegDecoder::IsRgb() const {
    const J_COLOR_SPACE space = state_->cinfo.jpeg_color_space;
    return state_->cinfo.num_components == 3 && (space == JCS_YCbCr || space == JCS_RGB);
}

bool JpegDecoder::Resolution(double* dpiX, double* dpiY) const {
    const jpeg_decompress_struct& c = state_->cinfo;
    if (c.saw_JFIF_marker && (c.density_unit == 1 || c.density_unit == 2) && c.X_density > 0 &&
        c.Y_density > 0) {
        const double scale = c.density_unit == 2 ? 2.54 : 1.0;
        *dpiX = c.X_density * scale;
        *dpiY = c.Y_density * scale;
        return true;
    }
    for (const JpegMarker& m : markers_) {
        if (m.code == JPEG_APP0 + 1 && IsExifBlock(m.data)) {
            return ExifResolution(m.data, dpiX, dpiY);
        }
    }
    return false;
}

QByteArray JpegDecoder::IccProfile() {
    State& s = *state_;
    JOCTET* data = nullptr;
    unsigned int size = 0;
    QByteArray profile;
    const bool read = ReadIcc(&s.cinfo, &s.errors, &data, &size);
    if (read && data != nullptr) {
        profile = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    std::free(data);
    // A profile that did not fit in memory is no broken one: the file is not saved without it.
    if (!read && IsOutOfMemory(s.errors)) {
        throw std::bad_alloc();
    }
    return profile;
}

void JpegDecoder::ReadPixels(VLImageBuffer& destination, const RowsDecoded* onRows) {
    State& s = *state_;
    if (!s.headerRead || destination.bytesPerSample != 1 || destination.channels != 3) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // What is left once the (still untouched) destination is counted.
    const int64_t frameBytes =
        static_cast<int64_t>(destination.rowBytes) * destination.bounds.Height();
    const int64_t working = std::clamp<int64_t>(AvailableMemoryBytes() - frameBytes, 1,
                                                std::numeric_limits<long>::max());
    volatile bool stopped = false;
    if (!DecodeRows(&s.cinfo, &s.errors, destination.data, nullptr, destination.rowBytes,
                    destination.bounds.Height(), static_cast<long>(working), onRows, &stopped)) {
        if (stopped) {
            throw RowsWithdrawn();
        }
        if (IsOutOfMemory(s.errors)) {
            throw std::bad_alloc();
        }
        throw ImageIOException(ImageIOException::kCorrupt);
    }
}

namespace {

// Writes straight to the descriptor so that a failed write keeps its errno.
struct Destination {
    jpeg_destination_mgr base;
    int fd = -1;
    ErrorManager* errors = nullptr;
    unsigned char buffer[1 << 16];
};

bool WriteAll(int fd, const unsigned char* data, size_t size, int* error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *error = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = sizeof dest->buffer;
}

boolean EmptyBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    if (!WriteAll(dest->fd, dest->buffer, sizeof dest->buffer, &dest->errors->writeErrno)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    InitDestination(cinfo);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const size_t used = sizeof dest->buffer - dest->base.free_in_buffer;
    if (!WriteAll(dest->fd, dest->buffer, used, &dest->errors->writeErrno)) {
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

void WriteOtherSegments(j_compress_ptr cinfo, const JpegMetadataCopy& metadata, bool app0) {
    for (const JpegMarker& segment : metadata.otherSegments) {
        if ((segment.code == JPEG_APP0) == app0) {
            jpeg_write_marker(cinfo, segment.code, segment.data.data(),
                              static_cast<unsigned int>(segment.data.size()));
        }
    }
}

void WriteMarkers(j_compress_ptr cinfo, const JpegEncodeInput& input) {
    if (input.metadata != nullptr) {
        const JpegMetadataCopy& m = *input.metadata;
        WriteOtherSegments(cinfo, m, true);
        if (!m.exif.empty()) {
            jpeg_write_marker(cinfo, JPEG_APP0 + 1, m.exif.data(),
                              static_cast<unsigned int>(m.exif.size()));
        }
        if (!m.xmp.empty()) {
            jpeg_write_marker(cinfo, JPEG_APP0 + 1, m.xmp.data(),
                              static_cast<unsigned int>(m.xmp.size()));
        }
        for (const auto& packet : m.extendedXmp) {
            jpeg_write_marker(cinfo, JPEG_APP0 + 1, packet.data(),
                              static_cast<unsigned int>(packet.size()));
        }
    }
    if (!input.icc.isEmpty()) {
        jpeg_write_icc_profile(cinfo, reinterpret_cast<const JOCTET*>(input.icc.constData()),
                               static_cast<unsigned int>(input.icc.size()));
    }
    if (input.metadata != nullptr) {
        WriteOtherSegments(cinfo, *input.metadata, false);
        for (const auto& block : input.metadata->iptc) {
            jpeg_write_marker(cinfo, JPEG_APP0 + 13, block.data(),
                              static_cast<unsigned int>(block.size()));
        }
        for (const auto& comment : input.metadata->comments) {
            jpeg_write_marker(cinfo, JPEG_COM, comment.data(),
                              static_cast<unsigned int>(comment.size()));
        }
    }
}

// 0 when done; 1 when the failure came while rows were written, 2 while finishing, 3 when the
// rows to write were withdrawn.
int Compress(jpeg_compress_struct* cinfo, ErrorManager* errors, Destination* dest,
             const JpegEncodeInput* input, unsigned char* row, volatile int* stage) {
    if (setjmp(errors->jump) != 0) {
        return *stage;
    }
    jpeg_create_compress(cinfo);
    const VLImageBuffer& buffer = *input->buffer;
    const int32_t width = buffer.bounds.Width();
    const int32_t height = buffer.bounds.Height();
    cinfo->dest = &dest->base;
    dest->base.init_destination = InitDestination;
    dest->base.empty_output_buffer = EmptyBuffer;
    dest->base.term_destination = TermDestination;
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    const int quality = static_cast<int>(std::clamp(input->quality, 0.0f, 1.0f) * 100.0f + 0.5f);
    jpeg_set_quality(cinfo, std::max(quality, 1), TRUE);
    cinfo->write_JFIF_header = TRUE;
    cinfo->density_unit = 1;
    cinfo->X_density = static_cast<UINT16>(input->dpiX);
    cinfo->Y_density = static_cast<UINT16>(input->dpiY);
    jpeg_start_compress(cinfo, TRUE);
    WriteMarkers(cinfo, *input);
    int32_t ready = input->rowsNeeded != nullptr ? 0 : height;
    for (int32_t y = 0; y < height; ++y) {
        if (y >= ready) {
            // Asked for a band at a time, so that waiting costs little per row.
            ready = std::min(height, y + 16);
            if (!(*input->rowsNeeded)(ready)) {
                return 3;
            }
        }
        unsigned char* source = buffer.data + static_cast<std::ptrdiff_t>(y) * buffer.rowBytes;
        JSAMPROW rows[1] = {row};
        if (buffer.bytesPerSample == 1 && buffer.pixelBytes == 3) {
            // Rows already in the encoder's layout go in as they are (it only reads them).
            rows[0] = source;
        } else if (buffer.bytesPerSample == 1) {
            for (int32_t x = 0; x < width; ++x) {
                const unsigned char* p =
                    source + static_cast<std::ptrdiff_t>(x) * buffer.pixelBytes;
                row[3 * x] = p[0];
                row[3 * x + 1] = p[1];
                row[3 * x + 2] = p[2];
            }
        } else {
            const auto* samples = reinterpret_cast<const unsigned short*>(source);
            for (int32_t x = 0; x < width; ++x) {
                const unsigned short* p =
                    samples + static_cast<std::ptrdiff_t>(x) * buffer.channels;
                row[3 * x] = Narrow16To8(p[0]);
                row[3 * x + 1] = Narrow16To8(p[1]);
                row[3 * x + 2] = Narrow16To8(p[2]);
            }
        }
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    *stage = 2;
    jpeg_finish_compress(cinfo);
    return 0;
}

}  // namespace

void WriteJpeg(int fd, const JpegEncodeInput& input) {
    auto errors = std::make_unique<ErrorManager>();
    auto dest = std::make_unique<Destination>();
    jpeg_compress_struct cinfo{};
    InstallErrorManager(*errors);
    cinfo.err = &errors->base;
    dest->fd = fd;
    dest->errors = errors.get();
    std::vector<unsigned char> row(static_cast<size_t>(input.buffer->bounds.Width()) * 3);
    volatile int stage = 1;
    const int failed = Compress(&cinfo, errors.get(), dest.get(), &input, row.data(), &stage);
    jpeg_destroy_compress(&cinfo);
    if (failed == 3) {
        throw RowsWithdrawn();
    }
    if (failed != 0) {
        const int code = errors->writeErrno != 0 ? -errors->writeErrno : -1;
        const QString text =
            failed == 1
                ? QCoreApplication::translate("ImageIO", "Cannot write pixels. Error code: %1.")
                : QCoreApplication::translate("ImageIO", "Cannot commit frame. Error code: %1.");
        throw ImageIOException(ImageIOException::kWriteError, text.arg(code));
    }
}
