/*
 * Builds a frameless dialog out of clickable labels and closes it on a completed left click. The
 * labels and the dialog share two click helpers: a press sets the flag of the widget that received
 * it, and the release consumes that flag. A label then emits clicked(), which AddLabel() has
 * connected to accept(), while the dialog calls accept() itself. Texts and pictures are fetched
 * once, in the constructor.
 */
#include "services/AboutBox.h"

#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "resources/EmulsorResources.h"
#include "system/ProductInfo.h"

namespace {

// The first file that opens wins, even an empty one; when neither opens, the result is an empty
// string.
QString ReadCredits() {
    for (const QString& name :
         {QStringLiteral("AppData:AboutBox/Credits.txt"), QStringLiteral(":/credits.txt")}) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            return QString::fromLatin1(file.readAll());
        }
    }
    return {};
}

// A click is a left press and a left release on the same widget.
void NoteLeftPress(const QMouseEvent* event, bool& pressed) {
    if (event->button() == Qt::LeftButton) {
        pressed = true;
    }
}

// Clearing the flag lets one press end at most one click. Releasing another button returns false
// and keeps the flag, so the left release that follows still counts.
bool EndsLeftClick(const QMouseEvent* event, bool& pressed) {
    if (event->button() != Qt::LeftButton || !pressed) {
        return false;
    }
    pressed = false;
    return true;
}

}  // namespace

AboutBoxLabel::AboutBoxLabel() = default;

AboutBoxLabel::AboutBoxLabel(const QString& text) : QLabel(text) {}

// QLabel's handler is not called, so the event stays accepted and does not travel on to the
// dialog, whose own flag remains unset.
void AboutBoxLabel::mousePressEvent(QMouseEvent* event) {
    NoteLeftPress(event, leftButtonPressed);
}

void AboutBoxLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (EndsLeftClick(event, leftButtonPressed)) {
        emit clicked();
    }
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    InitEmulsorResources();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("QLabel { padding: 0 0 0 0; }"));
    setObjectName(QStringLiteral("AboutBox"));

    // The labels are created without a parent; setLayout() at the end makes the dialog their
    // parent and thereby their owner.
    productLogo = AddLabel(new AboutBoxLabel());
    productLogo->setAlignment(Qt::AlignHCenter);
    productLogo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    productLogo->setPixmap(ResourcePixmap(QStringLiteral(":/product_logo.png")));

    auto* layout = new QVBoxLayout();
    layout->setSpacing(2);
    layout->addWidget(productLogo);
    layout->addSpacing(20);

    layout->addWidget(
        AddLabel(new AboutBoxLabel(tr("Product Version: <b>") + ProductVersionString() +
                                   tr(" x64") + tr(" Release") + QStringLiteral("</b>"))));
    // The Qt the program runs with, which may be newer than the one it was built with.
    layout->addWidget(AddLabel(
        new AboutBoxLabel(tr("Qt Version: <b>%1</b>").arg(QString::fromLatin1(qVersion())))));
    AboutBoxLabel* credits = AddLabel(new AboutBoxLabel(ReadCredits()));
    credits->setAlignment(Qt::AlignHCenter);
    layout->addWidget(credits);

    companyLogo = AddLabel(new AboutBoxLabel());
    companyLogo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    companyLogo->setPixmap(ResourcePixmap(QStringLiteral(":/company_logo.png")));
    AboutBoxLabel* legal = AddLabel(new AboutBoxLabel(CopyrightText()));
    legal->setWordWrap(true);
    legal->setMargin(20);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(2);
    bottom->addWidget(companyLogo);
    bottom->addWidget(legal, 0, Qt::AlignBottom);

    // The box takes the layout's size hint, so longer credits make it larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setSizeGripEnabled(false);
    layout->addLayout(bottom);
    setLayout(layout);
}

// Needed because a label keeps its mouse events from the dialog. The label is returned so that the
// call can wrap its creation; placing it in a layout is left to the caller.
AboutBoxLabel* AboutBox::AddLabel(AboutBoxLabel* label) {
    connect(label, &AboutBoxLabel::clicked, this, &QDialog::accept);
    return label;
}

QString AboutBox::ProductVersionString() {
    return ProductVersionText();
}

void AboutBox::mousePressEvent(QMouseEvent* event) {
    NoteLeftPress(event, leftButtonPressed);
}

void AboutBox::mouseReleaseEvent(QMouseEvent* event) {
    if (EndsLeftClick(event, leftButtonPressed)) {
        accept();
    }
}
