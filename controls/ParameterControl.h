#pragma once
// ParameterControl: the one contract between a widget that edits parameters and the editor
// window.
//
// - Keys() names the parameter keys the control edits; the window files the control under each.
// - SetValueWithKey(key, value) shows a pushed value of one of those keys and ignores every other
//   key. It never reports the value back as a user change (the check box is the one control
//   whose push emits ValueChanged when its state really changes).
// - ValueChanged(key, value) reports every user change, also the intermediate ones of a drag.
// - AddUndoStep() closes a completed user change; the window records an undo step for it.
//
// Composite controls give their parts small sub-keys (0, 1, 2, ...) and translate them into their
// own key, so sub-keys never reach the window. Programmatic updates run under QSignalBlocker.
// GUI thread only.

#include <QVariant>
#include <QVector>
#include <QWidget>

class ParameterControl : public QWidget {
    Q_OBJECT

public:
    explicit ParameterControl(QWidget* parent = nullptr) : QWidget(parent) {}
    ~ParameterControl() override = default;

    virtual QVector<int> Keys() const = 0;

public slots:
    virtual void SetValueWithKey(int key, const QVariant& value) = 0;

signals:
    void ValueChanged(int key, const QVariant& value);
    void AddUndoStep();
};
