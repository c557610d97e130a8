/*
 * Settles whether usage reports may be sent and acts on the stored answer.
 * RequestPermisionForAnalytics reads the preference first: yes schedules the machine description
 * and makes the reporter, no returns at once. Without an answer it runs a modal dialog around the
 * page that ConsentPageText picks, then stores the choice. Accepting schedules nothing in that
 * call; the next call finds the answer and acts on it.
 */
#include "services/AnalyticsConsent.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include "resources/EmulsorResources.h"
#include "services/Analytics.h"
#include "services/MachineSpecs.h"
#include "system/Preferences.h"
#include "system/SystemServices.h"

namespace {

constexpr int kSpecsDelayMs = 300;

// Only the two buttons answer; a close from the window manager would
// otherwise count as a decline nobody chose.
class ConsentDialog : public QDialog {
public:
    explicit ConsentDialog(QWidget* parent) : QDialog(parent) {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    // Escape and the Close key only repaint.
    void keyPressEvent(QKeyEvent* event) override {
        // QDialog's own handler rejects the dialog on Escape, which the caller would take for
        // Decline, so these keys must not reach it.
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Close) {
            update();
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

QString PagePath(const QString& tag) {
    return QStringLiteral(":/analyticsDisclaimer_%1.htm").arg(tag);
}

QString ReadPage(const QString& tag) {
    QFile file(PagePath(tag));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    QString text;
    while (!stream.atEnd()) {
        // readLine drops the line end and nothing replaces it, so words on two lines run together
        // unless the page has a space or a tag between them.
        text += stream.readLine();
    }
    return text;
}

}  // namespace

QString ConsentPageText() {
    InitEmulsorResources();
    // The first language with a page wins: the tag "de-de" looks for
    // ":/analyticsDisclaimer_de-de.htm".
    for (const QString& language : QLocale().uiLanguages()) {
        const QString tag = NormalizeLocaleName(language);
        if (QFile::exists(PagePath(tag))) {
            return ReadPage(tag);
        }
    }
    return ReadPage(QStringLiteral("en-us"));
}

void RequestPermisionForAnalytics(QWidget* window) {
    Preferences preferences;
    const std::optional<bool> enabled = preferences.AnalyticsEnabled();
    if (enabled.has_value()) {
        if (*enabled) {
            // The window is the timer's context object: if it is destroyed within the delay, the
            // call is dropped and the captured pointer is not used.
            QTimer::singleShot(kSpecsDelayMs, window, [window] { SendMachineSpecs(window); });
            // SendMachineSpecs reaches the reporter only when a description is due, so it is made
            // here in either case.
            Analytics::Instance();
        }
        return;
    }

    ConsentDialog dialog(window);
    dialog.setObjectName(QStringLiteral("AnalyticsConsent"));
    // A title bar without buttons and without a title.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setWindowTitle(QString());
    dialog.setMinimumSize(400, 300);
    dialog.setMaximumSize(400, 300);

    auto* page = new QLabel();
    page->setWordWrap(true);
    page->setTextFormat(Qt::RichText);
    page->setOpenExternalLinks(true);
    page->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    page->setText(ConsentPageText());

    auto* accept = new QPushButton(QDialog::tr("Accept"));
    auto* decline = new QPushButton(QDialog::tr("Decline"));
    QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(decline, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(decline);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(page);
    layout->addLayout(buttons);

    if (dialog.exec() == QDialog::Accepted) {
        preferences.SetAnalyticsEnabled(true);
    } else {
        // The reporter reads the consent when it is made, so storing false would not by itself
        // stop one that is already collecting.
        Analytics::Instance()->DiscardPendingReports();
        preferences.SetAnalyticsEnabled(false);
    }
    preferences.Sync();
}
