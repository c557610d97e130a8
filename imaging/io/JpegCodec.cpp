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
#include <new>

#include "imaging/core/PixelConversion.h"
#include "imaging/io/ImageIOException.h"
#include "imaging/io/JpegMetadata.h"

namespace {

// Scans beyond this many mean a hostile progressive file, not a photograph.
constexpr int kMaxScans = 1000;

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
// early, or the entropy-coded data is damaged.
bool IsDataWarning(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_MUST_RESYNC:
            return true;
        default:
            return false;
    }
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

void InstallErrorManager(ErrorManager& errors) {
    jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.emit_message = EmitMessage;
    errors.base.output_message = OutputMessage;
}

void LimitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        ERREXIT(cinfo, JERR_BAD_SCAN_SCRIPT);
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

// The parts of decoding that run under the library's error exit. Each answers false after the
// library gave up; locals are plain data so that the jump skips no destructor.
bool StartHeader(jpeg_decompress_struct* cinfo, ErrorManager* errors, jpeg_progress_mgr* progress,
                 std::FILE* file, bool* created) {
    InstallErrorManager(*errors);
    cinfo->err = &errors->base;
    if (setjmp(errors->jump) != 0) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    *created = true;
    progress->progress_monitor = LimitScans;
    cinfo->progress = progress;
    jpeg_stdio_src(cinfo, file);
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 13, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_COM, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool DecodeRows(jpeg_decompress_struct* cinfo, ErrorManager* errors, unsigned char* data,
                int32_t rowBytes, int32_t height, long workingMemory) {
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
        JSAMPROW row = data + static_cast<std::ptrdiff_t>(cinfo->output_scanline) * rowBytes;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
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
    if (!StartHeader(&s.cinfo, &s.errors, &s.progress, s.file, &s.created)) {
        throw ImageIOException(s.errors.messageCode == JERR_BAD_PRECISION
                                   ? ImageIOException::kBitDepth
                                   : ImageIOException::kCorrupt);
    }
    s.headerRead = true;
    if (!s.cinfo.arith_code && ImageFileSize(::fileno(s.file)) < MinimumHuffmanBytes(s.cinfo)) {
        throw ImageIOException(ImageIOException::kCorrupt);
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
    if (ReadIcc(&s.cinfo, &s.errors, &data, &size) && data != nullptr) {
        profile = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    std::free(data);
    return profile;
}

void JpegDecoder::ReadPixels(VLImageBuffer& destination) {
    State& s = *state_;
    if (!s.headerRead || destination.bytesPerSample != 1 || destination.channels != 3) {
        throw ImageIOException(ImageIOException::kCorrupt);
    }
    // What is left once the (still untouched) destination is counted.
    const int64_t frameBytes =
        static_cast<int64_t>(destination.rowBytes) * destination.bounds.Height();
    const int64_t working = std::clamp<int64_t>(AvailableMemoryBytes() - frameBytes, 1,
                                                std::numeric_limits<long>::max());
    if (!DecodeRows(&s.cinfo, &s.errors, destination.data, destination.rowBytes,
                    destination.bounds.Height(), static_cast<long>(working))) {
        if (s.errors.messageCode == JERR_NO_BACKING_STORE ||
            s.errors.messageCode == JERR_OUT_OF_MEMORY) {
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

void WriteMarkers(j_compress_ptr cinfo, const JpegEncodeInput& input) {
    if (input.metadata != nullptr) {
        const JpegMetadataCopy& m = *input.metadata;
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

// 0 when done; 1 when the failure came while rows were written, 2 while finishing.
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
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char* source =
            buffer.data + static_cast<std::ptrdiff_t>(y) * buffer.rowBytes;
        if (buffer.bytesPerSample == 1) {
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
        JSAMPROW rows[1] = {row};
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
    if (failed != 0) {
        const int code = errors->writeErrno != 0 ? -errors->writeErrno : -1;
        const QString text =
            failed == 1
                ? QCoreApplication::translate("ImageIO", "Cannot write pixels. Error code: %1.")
                : QCoreApplication::translate("ImageIO", "Cannot commit frame. Error code: %1.");
        throw ImageIOException(ImageIOException::kWriteError, text.arg(code));
    }
}
