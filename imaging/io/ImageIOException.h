#pragma once
// The error of reading or writing an image file. Its message is ready to be shown to the user
// (callers wrap it as "Unable to load '%1': %2" and similar); it is built from a code and an
// optional detail, or from a ready message. Thrown by ImageIO only; copied by value.

#include <QString>
#include <exception>
#include <string>

class ImageIOException : public std::exception {
public:
    // Codes of the messages below; any other code gives "General ImageIO error.".
    enum Code : int {
        kUnsupportedFormat = 0,
        kReadError = 1,
        kIOError = 2,
        kCorrupt = 3,
        kNotRgb = 4,
        kBitDepth = 5,
        kCompression = 6,
        kWriteError = 7,
    };

    // The message of code (translated in the "QObject" context); the detail fills %1 of code 7
    // and is ignored by the others.
    explicit ImageIOException(int code, const QString& detail = QString());
    // A ready message, shown as it is.
    explicit ImageIOException(const QString& message);
    ImageIOException(const ImageIOException& other);
    ImageIOException& operator=(const ImageIOException& other);
    ~ImageIOException() override;

    const QString& Message() const { return message_; }
    // The message in UTF-8.
    const char* what() const noexcept override;

    // The message a code stands for, with the detail filled in.
    static QString MessageForCode(int code, const QString& detail = QString());

private:
    QString message_;
    std::string utf8_;
};
