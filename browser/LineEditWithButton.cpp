/*
 * Keeps a tool button inside the right end of a line edit. The constructor reserves room for it
 * through the style sheet, resizeEvent keeps it in place, and each text change picks its icon.
 */
#include "browser/LineEditWithButton.h"
#include "resources/EmulsorResources.h"

#include <QPixmap>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

LineEditWithButton::LineEditWithButton(QWidget* parent)
    : QLineEdit(parent), clearButton_(new QToolButton(this)) {
    const QPixmap search = ResourcePixmap(QStringLiteral(":/icons/search.png"));
    clearButton_->setObjectName(QStringLiteral("ClearSearchButton"));
    clearButton_->setIcon(QIcon(search));
    clearButton_->setIconSize(search.deviceIndependentSize().toSize());
    // Without its own cursor the child button would show the line edit's text cursor.
    clearButton_->setCursor(Qt::ArrowCursor);
    clearButton_->setStyleSheet(QStringLiteral(
        "QToolButton#ClearSearchButton { border: none; padding: 0px; background: transparent; }"));
    connect(clearButton_, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &LineEditWithButton::updateCloseButton);

    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize button = clearButton_->sizeHint();
    setStyleSheet(
        QStringLiteral("QLineEdit { padding-right: %1px; } ").arg(button.width() + frame + 1));
    // Read after the style sheet is set, so that the hint takes the padding into account.
    const QSize least = minimumSizeHint();
    setMinimumSize(std::max(least.width(), button.height() + 2 * frame + 2),
                   std::max(least.height(), button.height() + 2 * frame + 2));
}

void LineEditWithButton::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize button = clearButton_->sizeHint();
    // At width 200, frame 2 and button width 16 the button starts at 181, just where the padding
    // of 16 + 2 + 1 = 19 ends the text.
    clearButton_->move((width() - 1) - frame - button.width(), (height() - button.height()) / 2);
}

void LineEditWithButton::updateCloseButton(const QString& text) {
    clearButton_->setIcon(
        QIcon(ResourcePixmap(text.isEmpty() ? QStringLiteral(":/icons/search.png")
                                            : QStringLiteral(":/icons/clear.png"))));
}
