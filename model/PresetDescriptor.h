#pragma once
// PresetDescriptor: a section preset reference, the value of a PR... key.
//
// Text form: a kind prefix ("Factory: ", "User: ", "Custom_Factory: ",
// "Custom: " for kinds 0..3; none for any other kind) followed directly by the
// preset's file name. Parse keeps the file name as written, so a text reads
// back exactly; Set and the constructor store it file-safe (EscapeFileName).
// The group folder is supplied by whoever reads the text; the shown name and
// category are resolved from the preset file (empty: not resolved yet) and
// kept in memory only, as are the previous kind and shown name, the way back
// from Custom.
//
// The file lies in <settings root>/<group folder>, the factory root for kinds
// 0 and 2, the user root for 1 and 3. A file name from a stored setting is
// outside input: one holding "/" or leaving its folder names no file, and an
// empty settings root gives no path. Nothing here reports an error: an
// unreadable or foreign preset file leaves the shown name the translated
// "Custom". GUI thread (reads the filter context's settings roots).

#include <QString>

class PresetDescriptor {
public:
    enum Kind { kFactory = 0, kUser = 1, kCustomFactory = 2, kCustom = 3 };

    // The reference without a preset: kind 3 (Custom), file name "Custom".
    PresetDescriptor();

    // kind: 0 factory, 1 user, 2 changed from a factory preset, 3 changed from
    // a user preset; groupFolder: the section folder ("Focus", "Tone", ...);
    // name: the preset's name, stored in its file-safe form.
    PresetDescriptor(int kind, const QString& groupFolder, const QString& name);

    QString ToString() const;

    // Replaces everything but the previous kind and shown name by the
    // reference the text names, then resolves the shown name and category
    // (except for an empty text or an unknown prefix).
    void Parse(const QString& groupFolder, const QString& text);

    // The preset file's path; empty for a kind outside 0..3, an empty
    // settings root or a file name that would leave the group folder.
    QString FilePath() const;

    // Resolves shown name and category from the preset file.
    void Load();
    // The shown name or category, resolved first when empty.
    QString Name();
    QString Category();

    // Stores kind, shown name, category and the escaped file name; turning to
    // kind 3 from another kind first keeps kind and shown name as the
    // previous ones. The group folder argument is not used (the descriptor
    // keeps its own).
    PresetDescriptor& Set(int kind, const QString& groupFolder, const QString& shownName,
                          const QString& category, const QString& fileNameSource);

    // Kinds 2 and 3, or a shown name (resolved first) equal to the translated
    // "Custom".
    bool IsCustom();

    int kind() const { return m_kind; }
    int previousKind() const { return m_previousKind; }
    QString shownName() const { return m_shownName; }
    QString category() const { return m_category; }
    QString previousShownName() const { return m_previousShownName; }
    QString fileName() const { return m_fileName; }
    QString groupFolder() const { return m_groupFolder; }

    void setKind(int kind) { m_kind = kind; }
    void setPreviousKind(int kind) { m_previousKind = kind; }
    void setShownName(const QString& name) { m_shownName = name; }
    void setCategory(const QString& category) { m_category = category; }
    void setPreviousShownName(const QString& name) { m_previousShownName = name; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    // "Custom" in the general translation context, the word every comparison
    // uses.
    static QString CustomText();

private:
    int m_kind = kCustom;
    int m_previousKind = kCustom;
    QString m_shownName;
    QString m_category;
    QString m_previousShownName;
    QString m_fileName = QStringLiteral("Custom");
    QString m_groupFolder;
};
