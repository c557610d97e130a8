#pragma once
// What a section preset group needs of the editor window that created it. The window implements
// it; tests use a small host.

class IPresetGroupHost {
public:
    // True for the whole time an undo or redo step is being applied: member reports then keep
    // the reference as it is, and a loaded setting is not verified.
    virtual bool UndoOrRedoInProgress() const = 0;
    // Shows the current setting's name and modified mark in the title.
    virtual void UpdateWindowTitle() = 0;

    virtual ~IPresetGroupHost() = default;
};
