#pragma once
// LineEditWithButton: a line edit with a button at its right end that shows a search icon
// while the field is empty and a clear icon while it holds text; clicking it clears the field.
// The text is padded so it never runs under the button. GUI thread only.

#include <QLineEdit>

class QToolButton;

class LineEditWithButton : public QLineEdit {
    Q_OBJECT

public:
    explicit LineEditWithButton(QWidget* parent = nullptr);

    QToolButton* ClearButton() const { return clearButton_; }

public slots:
    void updateCloseButton(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* clearButton_;
};
