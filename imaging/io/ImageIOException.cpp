/*
 * Turns an error code and optional detail into translated text and holds it twice, as a QString
 * for the user interface and as UTF-8 bytes for what(). Both constructors settle the text once, so
 * a later change of language leaves an existing exception as it was.
 */
#include "imaging/io/ImageIOException.h"

#include <QCoreApplication>

// Code 7 with the detail "Cannot commit frame. Error code: -28." gives the "Unable to write image"
// sentences followed by that detail.
QString ImageIOException::MessageForCode(int code, const QString& detail) {
    switch (code) {
        case kUnsupportedFormat:
            return QCoreApplication::translate("QObject", "Unsupported image format.");
        case kReadError:
            return QCoreApplication::translate(
                "QObject", "Error reading image. Another process may be working on the image.");
        case kIOError:
            return QCoreApplication::translate("QObject", "Image IO Error.");
        case kCorrupt:
            return QCoreApplication::translate("QObject", "The image may be corrupt.");
        case kNotRgb:
            return QCoreApplication::translate("QObject",
                                               "Only 3 channel RGB images are supported.");
        case kBitDepth:
            return QCoreApplication::translate("QObject", "Unsupported bit depth.");
        case kCompression:
            return QCoreApplication::translate("QObject",
                                               "Image Compression not supported on this version "
                                               "of Windows. Please update WIC library");
        case kWriteError:
            return QCoreApplication::translate("QObject",
                                               "Unable to write image. Please make sure it is not "
                                               "open in another application. %1")
                .arg(detail);
        default:
            return QCoreApplication::translate("QObject", "General ImageIO error.");
    }
}

// utf8_ is converted from message_, which works because message_ is declared first and so
// initialised first.
ImageIOException::ImageIOException(int code, const QString& detail)
    : message_(MessageForCode(code, detail)), utf8_(message_.toStdString()) {}

ImageIOException::ImageIOException(const QString& message)
    : message_(message), utf8_(message_.toStdString()) {}

ImageIOException::ImageIOException(const ImageIOException& other) = default;
ImageIOException& ImageIOException::operator=(const ImageIOException& other) = default;
ImageIOException::~ImageIOException() = default;

// The pointer leads into utf8_, so it lasts no longer than this object or its next assignment.
const char* ImageIOException::what() const noexcept {
    return utf8_.c_str();
}
