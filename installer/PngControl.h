#pragma once
// Controls that are widgets of their own class (CustomControl), and the one such control: an
// image that shows a PNG resource on a background colour, loaded on its first paint (again on
// the next paint while the resource can't be read). It never takes the focus.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>

#include "installer/SubView.h"

namespace installer {

class CustomControl : public virtual ISubView {
public:
    virtual int WindowProc(QWidget* window, QEvent* event) = 0;
    virtual int DefaultMessage(QWidget* window, QEvent* event) = 0;
    virtual bool OnCreateControl() = 0;
};

class PngControl : public CustomControl, public SubViewImpl {
public:
    // A child of `parent` with id 'pngc'.
    PngControl(const char* type, const char* name, QWidget* parent, QColor background);
    ~PngControl() override;

    int OnCreate() override { return 0; }
    int WindowProc(QWidget* window, QEvent* event) override;
    int DefaultMessage(QWidget* window, QEvent* event) override;
    bool OnCreateControl() override { return true; }

private:
    void Paint(QWidget* window);

    QString name_;
    QString type_;
    QColor background_;
    QImage image_;
    QPointer<QWidget> widget_;
};

inline constexpr int kPngControlId = FourCharCode("pngc");

PngControl* CreatePngControl(const char* type, const char* name, QWidget* parent,
                             QColor background);

}  // namespace installer
