#pragma once
// PresetDescriptor: a section preset reference, the value of a PR... key.
// Text form: a kind prefix ("Factory: ", "User: ", "Custom_Factory: ",
// "Custom: " for kinds 0..3; none for any other kind) followed directly by the
// preset's file-safe name (EscapeFileName). The group folder
// is supplied by whoever reads the text; names shown to the user are resolved
// from the preset file and kept in memory only.

#include <QString>

class PresetDescriptor {
public:
    // The reference without a preset: kind 3 (Custom), file name "Custom".
    PresetDescriptor();

    // kind: 0 factory, 1 user, 2 changed from a factory preset, 3 changed from
    // a user preset; groupFolder: the section folder ("Focus", "Tone", ...);
    // name: the preset's name, stored in its file-safe form.
    PresetDescriptor(int kind, const QString& groupFolder, const QString& name);

    QString ToString() const;

private:
    // The resolved shown name and category, and the way back from a Custom
    // reference, join with the preset chooser that reads them.
    int m_kind = 3;
    QString m_fileName = QStringLiteral("Custom");
    QString m_groupFolder;
};
