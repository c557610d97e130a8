/*
 * Fetches the wizard's texts by number and fills text boxes from resources. A document is loaded
 * with LoadRtfResource first and its placeholders are filled with ReplaceRichEditText after that,
 * because loading replaces the box's whole content.
 */
#include "installer/InstallerText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

#include "setup/SetupHelpers.h"

namespace installer {

QString Text(int id) {
    return QString::fromStdString(setup::LoadResourceString(id));
}

QFont GetMessageFont() {
    return QApplication::font("QMessageBox");
}

// Multiplies before dividing, so only the result is rounded down: 7 units at an average width of 6
// pixels give 42 / 4 = 10.
int DialogUnitsX(int units) {
    const QFontMetrics metrics(GetMessageFont());
    return units * metrics.averageCharWidth() / 4;
}

int DialogUnitsY(int units) {
    const QFontMetrics metrics(GetMessageFont());
    return units * metrics.height() / 8;
}

int LoadRtfResource(QTextBrowser* box, const char* name, const char* type) {
    std::vector<unsigned char> bytes;
    const int error = setup::CreateResourceStream(name, type, bytes);
    if (error != 0 || box == nullptr) {
        return error;
    }
    box->setHtml(QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size())));
    return 0;
}

int ReplaceRichEditText(const QString& placeholder, const QString& replacement, QTextBrowser* box) {
    if (box == nullptr || placeholder.isEmpty()) {
        return 1168;
    }
    QTextDocument* document = box->document();
    bool replaced = false;
    int from = 0;
    for (;;) {
        QTextCursor hit = document->find(placeholder, from, QTextDocument::FindCaseSensitively);
        if (hit.isNull()) {
            break;
        }
        // The hit is a selection, so inserting replaces it; the replacement goes in as plain text,
        // and markup in it would show literally.
        hit.insertText(replacement);
        replaced = true;
        // On after the inserted text, so a replacement that holds the placeholder ends too.
        from = hit.position();
    }
    return replaced ? 0 : 1168;
}

}  // namespace installer
