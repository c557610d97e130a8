/*
 * Reads the tab-separated preset and texture tables below a content directory, checks them
 * strictly, and turns the resulting records into parameter sets. LoadFactoryTables runs the
 * loaders in a fixed order: main presets resolve their cells against the section presets, textures
 * and strips, so those come first, and the Japanese names are filled into records that already
 * exist. A loader stops at the first fault and describes it in the error string passed through all
 * of them. The functions that build settings do no checking of their own: they count on names that
 * the loaders have already resolved.
 */
#include "content/FactoryTables.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QVariantMap>
#include <memory>

#include "model/Filter.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/PresetNaming.h"
#include "model/SingleLayer.h"
#include "model/ToneCurve.h"
#include "model/VLColor.h"

namespace {

// The language keys under which the name, category and description maps hold their texts.
const QString kEnglish = QStringLiteral("en-us");
const QString kJapanese = QStringLiteral("ja-jp");
// Added when a Japanese description is put together. Looks and clauses that already end in it are
// refused, so it is not doubled.
const QString kJapaneseStop = QStringLiteral("。");

// One table: its header cells and its rows, each with the line it came from.
struct Table {
    QString path;
    QStringList header;
    QList<QStringList> rows;
    // Parallel to rows: lines[i] is the 1-based file line of rows[i]. The two numbers differ
    // because the header, blank lines and comments are not kept as rows.
    QList<int> lines;

    // Gives -1 for an unknown name, so a caller makes sure the column exists before it indexes a
    // row with the result. The comparison is case-sensitive.
    int Column(const QString& name) const { return header.indexOf(name); }
    QString Where(int row) const { return path + QLatin1Char(':') + QString::number(lines[row]); }
};

// The first line that is neither blank nor a comment becomes the header. Each later one must have
// exactly as many cells, so that a row can be indexed by any column the header has. A file with a
// header and no rows succeeds; a caller that needs rows has to check for them.
bool ReadTable(const QString& path, Table& table, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": cannot be read");
        return false;
    }
    table.path = path;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        // The # counts only as the very first character, so an indented one is data. A line of
        // nothing but tabs is skipped as blank and not read as a row of empty cells.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // Empty parts are kept because the position decides the column: a line with two tabs in a
        // row still has a cell between them.
        QStringList cells = line.split(QLatin1Char('\t'));
        for (QString& cell : cells) {
            cell = cell.trimmed();
        }
        if (table.header.isEmpty()) {
            table.header = cells;
            continue;
        }
        if (cells.size() != table.header.size()) {
            error = path + QLatin1Char(':') + QString::number(i + 1) +
                    QStringLiteral(": %1 cells where the header has %2")
                        .arg(cells.size())
                        .arg(table.header.size());
            return false;
        }
        table.rows.append(cells);
        table.lines.append(i + 1);
    }
    if (table.header.isEmpty()) {
        error = path + QStringLiteral(": no header row");
        return false;
    }
    return true;
}

// Run before the rows are read, so that Column cannot give -1 for these names afterwards. Extra
// columns pass, and the order of the header is not checked.
bool RequireColumns(const Table& table, const QStringList& names, QString& error) {
    for (const QString& name : names) {
        if (table.Column(name) < 0) {
            error = table.path + QStringLiteral(": no column ") + name;
            return false;
        }
    }
    return true;
}

// A four-character code ("fiF2") as its key value.
bool CodeValue(const QString& text, int& value) {
    // Latin-1 has one byte per character, so the size test holds the text to four characters. Any
    // four pass: whether the key is registered is left to the caller, as in LoadStrips.
    const QByteArray code = text.toLatin1();
    if (code.size() != 4) {
        return false;
    }
    const char chars[5] = {code[0], code[1], code[2], code[3], 0};
    value = ParameterKey(chars);
    return true;
}

// "r g b" as three bytes.
bool ParseRgb(const QString& text, VLColor& color) {
    // "255 128 0" is accepted, while "255 128" and "256 0 0" are refused. The colour is assigned
    // only after all three parts have passed, so a failure leaves it as it was.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3) {
        return false;
    }
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].toInt(&ok);
        if (!ok || rgb[i] < 0 || rgb[i] > 255) {
            return false;
        }
    }
    color = VLColor::FromRgb8(rgb[0], rgb[1], rgb[2]);
    return true;
}

// "x y, x y, ...; m c s h" as the text of one curve channel.
bool CurveText(int channel, const QString& cell, QString& text) {
    // The part before the semicolon holds the points and the optional part after it four levels.
    // "0 0, 0.5 0.6, 1 1" is three points with no levels given, so the levels stay as a fresh
    // record has them.
    const QStringList halves = cell.split(QLatin1Char(';'));
    if (halves.size() > 2) {
        return false;
    }
    // Only the entries of the one channel are filled in, and FormatChannel is asked for that
    // channel alone, so the others play no part in the text.
    ToneCurveRecord record;
    const QStringList points = halves[0].split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A curve needs two points at least. The upper bound keeps the index i, with which the points
    // are stored below, under kToneCurveMaxPoints.
    if (points.size() < 2 || points.size() > kToneCurveMaxPoints) {
        return false;
    }
    // Lies below the allowed range so that a first point at x = 0 passes the x <= lastX test. From
    // then on x must rise strictly: "0 0, 0 1" is refused at its second point.
    float lastX = -1.0f;
    for (int i = 0; i < points.size(); ++i) {
        const QStringList xy = points[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool okX = false;
        bool okY = false;
        // A point without exactly two numbers leaves okX and okY false and is refused by the test
        // below, so no separate size check is needed.
        const float x = xy.size() == 2 ? xy[0].toFloat(&okX) : 0.0f;
        const float y = xy.size() == 2 ? xy[1].toFloat(&okY) : 0.0f;
        if (!okX || !okY || x <= lastX || x < 0.0f || x > 1.0f || y < 0.0f || y > 1.0f) {
            return false;
        }
        lastX = x;
        record.points[channel][i][0] = x;
        record.points[channel][i][1] = y;
    }
    record.counts[channel] = static_cast<int>(points.size());
    if (halves.size() == 2) {
        const QStringList levels = halves[1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (levels.size() != 4) {
            return false;
        }
        // The numbers are stored in cell order as levels 0 to 3. The level is the first index
        // here, while in points and counts the channel comes first.
        for (int level = 0; level < 4; ++level) {
            bool ok = false;
            record.levels[level][channel] = levels[level].toFloat(&ok);
            if (!ok || record.levels[level][channel] < -1.0f ||
                record.levels[level][channel] > 1.0f) {
                return false;
            }
        }
    }
    text = ToneCurve::FormatChannel(record, channel);
    return true;
}

// The channel index used in a ToneCurveRecord. The -1 tells CellValue that a text key is not a
// curve.
int CurveChannelOf(int key) {
    if (key == Key::CErg) {
        return 0;
    }
    if (key == Key::CEre) {
        return 1;
    }
    if (key == Key::CEgr) {
        return 2;
    }
    if (key == Key::CEbl) {
        return 3;
    }
    return -1;
}

// A cell as the value of `key` in its registered type; an empty cell gives the default.
bool CellValue(int key, const QString& cell, QVariant& value) {
    // Returns false when the text does not fit the type, and the caller turns that into a message
    // with the file line. The registry decides the type, so the same text can be valid for one key
    // and refused for another.
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    const QVariant fallback = registry.DefaultOf(key);
    if (cell.isEmpty()) {
        value = fallback;
        // A key without a valid default cannot be left empty, or an invalid QVariant would end up
        // in the preset.
        return fallback.isValid();
    }
    switch (registry.TypeOf(key)) {
        case QMetaType::Bool:
            // Only these two spellings count. "True" or "1" is refused and not quietly read as
            // false.
            if (cell != QLatin1String("true") && cell != QLatin1String("false")) {
                return false;
            }
            value = cell == QLatin1String("true");
            return true;
        case QMetaType::Int: {
            bool ok = false;
            const int number = cell.toInt(&ok);
            // A number is tried before a code, so "1234" is the integer 1234 although it has four
            // characters. A text such as "fiF2" fails as a number and becomes its key value.
            if (ok) {
                value = number;
                return true;
            }
            int code = 0;
            if (!CodeValue(cell, code)) {
                return false;
            }
            value = code;
            return true;
        }
        case QMetaType::Double: {
            bool ok = false;
            const double number = cell.toDouble(&ok);
            if (!ok) {
                return false;
            }
            value = number;
            return true;
        }
        case QMetaType::QString: {
            // Text keys are tried in three steps: a curve channel is parsed and rewritten, a
            // colour is converted, and anything else is taken as it stands.
            const int channel = CurveChannelOf(key);
            if (channel >= 0) {
                QString text;
                if (!CurveText(channel, cell, text)) {
                    return false;
                }
                value = text;
                return true;
            }
            // A default that begins with "RGB:" is what marks a key as a colour. A cell such as
            // "255 0 0" is converted to the stored form; one that already has the prefix is passed
            // on unparsed.
            if (fallback.toString().startsWith(QLatin1String("RGB:")) &&
                !cell.startsWith(QLatin1String("RGB:"))) {
                VLColor color;
                if (!ParseRgb(cell, color)) {
                    return false;
                }
                value = color.ToString();
                return true;
            }
            value = cell;
            return true;
        }
        default:
            return false;
    }
}

// Reads the parameter columns of a row (every header cell that names a registered key).
bool RowValues(const Table& table, int row, const QList<int>& keys, ParameterSet& values,
               QString& error) {
    // Cells are found by the key's text and not by position, so the parameter columns may stand in
    // any order. On failure the values read so far stay in the set, and the callers drop it.
    for (int key : keys) {
        const int column = table.Column(ParameterKeyText(key));
        if (column < 0) {
            error = table.path + QStringLiteral(": no column ") + ParameterKeyText(key);
            return false;
        }
        QVariant value;
        if (!CellValue(key, table.rows[row][column], value)) {
            // Both texts go in through a single arg call. With two calls in a row, a cell that
            // itself contains "%2" would be filled in by the second one.
            error = table.Where(row) + QStringLiteral(": bad value \"%1\" for %2")
                                           .arg(table.rows[row][column], ParameterKeyText(key));
            return false;
        }
        values.insert(key, value);
    }
    return true;
}

// A description's Japanese is there: not empty and not the English text left in its place.
bool HasJapanese(const QString& english, const QString& japanese) {
    return !japanese.isEmpty() && japanese != english;
}

// Reads one table per section and appends its presets in the order of Sections(). It guarantees
// what later lookups count on: a section has at least its neutral preset, which is its first row,
// and a preset has a value for each key of its section.
bool LoadSections(const QString& contentDir, FactoryTables& tables, QString& error) {
    for (const SectionInfo& section : Sections()) {
        Table table;
        if (!ReadTable(contentDir + QStringLiteral("/presets/sections/") + section.folder +
                           QStringLiteral(".tsv"),
                       table, error)) {
            return false;
        }
        const QStringList textColumns = {QStringLiteral("Name"), QStringLiteral("Description"),
                                         QStringLiteral("JapaneseDescription")};
        if (!RequireColumns(table, textColumns, error)) {
            return false;
        }
        // The columns are exactly the section's keys: a missing one would leave a control out
        // of the preset, an extra one put a key in that the section does not own.
        QSet<QString> expected;
        for (int key : section.keys) {
            expected.insert(ParameterKeyText(key));
        }
        // RequireColumns has found three different names in the header, so the header is long
        // enough to skip three cells.
        QSet<QString> present(table.header.cbegin() + textColumns.size(), table.header.cend());
        // Sets drop repeats, so a column given twice would go unnoticed without the size test.
        // Tone has four keys and therefore needs exactly seven header cells. The last test makes
        // the three text columns come first, in this order, which the skip above assumes.
        if (present != expected ||
            table.header.size() != section.keys.size() + textColumns.size() ||
            table.header.mid(0, textColumns.size()) != textColumns) {
            error = table.path + QStringLiteral(": the columns are not the section's keys");
            return false;
        }
        // Starts empty for each section, so names must be unique within a section only. "*Off" is
        // the neutral name of several.
        QSet<QString> names;
        for (int row = 0; row < table.rows.size(); ++row) {
            SectionPreset preset;
            preset.folder = section.folder;
            preset.name = table.rows[row][table.Column(QStringLiteral("Name"))];
            preset.description = table.rows[row][table.Column(QStringLiteral("Description"))];
            preset.japaneseDescription =
                table.rows[row][table.Column(QStringLiteral("JapaneseDescription"))];
            // References carry the name split at blanks and joined by single ones.
            if (preset.name.isEmpty() || preset.description.isEmpty() ||
                names.contains(preset.name) || preset.name.contains(QStringLiteral("  "))) {
                error = table.Where(row) + QStringLiteral(": empty or repeated name");
                return false;
            }
            if (!HasJapanese(preset.description, preset.japaneseDescription)) {
                error = table.Where(row) + QStringLiteral(": no Japanese description");
                return false;
            }
            names.insert(preset.name);
            if (!RowValues(table, row, section.keys, preset.values, error)) {
                return false;
            }
            // The two sides must agree, which checks both directions at once. A first row with
            // another name gives true against false, and the neutral name in a later row gives
            // false against true.
            if ((row == 0) != (preset.name == section.neutralName)) {
                error = table.Where(row) + QStringLiteral(": the neutral preset comes first");
                return false;
            }
            tables.sectionPresets.append(preset);
        }
        // The neutral check inside the loop never runs for an empty table, so a section without
        // presets has to be caught here.
        if (table.rows.isEmpty()) {
            error = table.path + QStringLiteral(": no presets");
            return false;
        }
    }
    return true;
}

// A strips row is a named set of parameter values that MainPresetSetting lays over the section
// presets. Its columns are free: any registered key can be one, whichever section owns it.
bool LoadStrips(const QString& contentDir, FactoryTables& tables, QString& error) {
    Table table;
    if (!ReadTable(contentDir + QStringLiteral("/presets/strips.tsv"), table, error) ||
        !RequireColumns(table, {QStringLiteral("Name")}, error)) {
        return false;
    }
    QList<int> keys;
    // Column 0 is skipped because it holds the row's name, which is read by position further down.
    for (int column = 1; column < table.header.size(); ++column) {
        int key = 0;
        // CodeValue accepts any four characters, so a mistyped header is caught only by asking the
        // registry for the type. This needs EnsureFilterRegistry to have run.
        if (!CodeValue(table.header[column], key) ||
            ParameterRegistry::Instance().TypeOf(key) == 0) {
            error = table.path +
                    QStringLiteral(": column %1 is no parameter key").arg(table.header[column]);
            return false;
        }
        keys.append(key);
    }
    for (int row = 0; row < table.rows.size(); ++row) {
        ParameterSet values;
        // An empty cell is not "leave alone": CellValue turns it into the registered default, and
        // that value then overrides the section preset like any other cell of the row.
        if (!RowValues(table, row, keys, values, error)) {
            return false;
        }
        tables.strips.insert(table.rows[row][0], values);
    }
    return true;
}

// The family columns that name a section preset, by section folder.
const QList<QPair<QString, QString>>& SectionColumns() {
    // The column comes first and the folder second. The Texture section has no entry, because its
    // layers are chosen through the Border, Leak and Dust columns; its own preset stays neutral.
    static const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("Tone"), QStringLiteral("Tone")},
        {QStringLiteral("Saturation"), QStringLiteral("ColorSaturation")},
        {QStringLiteral("Conversion"), QStringLiteral("ColorConversion")},
        {QStringLiteral("Filter"), QStringLiteral("ColorFilter")},
        {QStringLiteral("Grain"), QStringLiteral("Grain")},
        {QStringLiteral("Focus"), QStringLiteral("Focus")},
        {QStringLiteral("Vignette"), QStringLiteral("Vignette")},
        {QStringLiteral("IR"), QStringLiteral("IR")},
        {QStringLiteral("Toning"), QStringLiteral("SplitToning")},
    };
    return columns;
}

// In a family row both forms mean the same. In a variant row they differ: an empty cell falls back
// to the family's, while "-" turns off what the family has.
bool IsNone(const QString& cell) {
    return cell.isEmpty() || cell == QLatin1String("-");
}

// Everything that decides how a main preset renders, as one comparable text.
QString Signature(const MainPreset& preset) {
    // LoadMainPresets refuses two presets with the same signature. Name, category and descriptions
    // are not part of it, so presets that differ in wording alone count as the same.
    QStringList parts;
    parts << QString::number(preset.mode);
    for (auto it = preset.presets.cbegin(); it != preset.presets.cend(); ++it) {
        const SectionInfo* section = FindSection(it.key());
        // A section of the other mode is left out, since MainPresetSetting does not apply it
        // either.
        if (section->mode == 0 || section->mode == preset.mode) {
            parts << it.key() + QLatin1Char('=') + it.value();
        }
    }
    parts << preset.strips << preset.border << preset.leak << preset.dust
          << QString::number(preset.intensity);
    return parts.join(QLatin1Char('|'));
}

// A family or variant cell that names a section preset: "-" or empty is the neutral one.
bool ResolvePreset(const FactoryTables& tables, const QString& folder, const QString& cell,
                   QString& name) {
    // The folder must be one of Sections(), as the result is used at once. The name is filled in
    // even when no such preset exists, and the return value tells whether it does.
    const SectionInfo* section = FindSection(folder);
    name = IsNone(cell) ? section->neutralName : cell;
    return tables.FindSectionPreset(folder, name) != nullptr;
}

// Makes one main preset for each variant a family lists: a family whose Variants cell is "a b c"
// gives three, in that order. The family row supplies the starting values and the variant row
// changes some of them. Section presets, strips and textures must be loaded before, as the cells
// are checked against them.
bool LoadMainPresets(const QString& contentDir, FactoryTables& tables, QString& error) {
    Table families;
    Table variants;
    if (!ReadTable(contentDir + QStringLiteral("/presets/families.tsv"), families, error) ||
        !ReadTable(contentDir + QStringLiteral("/presets/variants.tsv"), variants, error)) {
        return false;
    }
    QStringList sectionColumns;
    for (const auto& column : SectionColumns()) {
        sectionColumns << column.first;
    }
    const QStringList textureColumns = {QStringLiteral("Border"), QStringLiteral("Leak"),
                                        QStringLiteral("Dust")};
    // Needed in both tables, because a variant's cell is read first and the family's cell of the
    // same name is the fallback.
    const QStringList shared = sectionColumns + textureColumns +
                               QStringList{QStringLiteral("Strips"), QStringLiteral("Intensity")};
    if (!RequireColumns(
            families,
            shared + QStringList{QStringLiteral("Category"), QStringLiteral("Family"),
                                 QStringLiteral("Mode"), QStringLiteral("Look"),
                                 QStringLiteral("JapaneseLook"), QStringLiteral("Grain120"),
                                 QStringLiteral("GrainPush"), QStringLiteral("Variants")},
            error) ||
        !RequireColumns(
            variants,
            shared + QStringList{QStringLiteral("Id"), QStringLiteral("Name"),
                                 QStringLiteral("Clause"), QStringLiteral("JapaneseClause")},
            error)) {
        return false;
    }
    // From a variant's id to its row, so that the families can look up their ids without searching
    // the table.
    QHash<QString, int> variantRows;
    for (int row = 0; row < variants.rows.size(); ++row) {
        variantRows.insert(variants.rows[row][variants.Column(QStringLiteral("Id"))], row);
        // A clause and its Japanese come together; the Japanese one is a sentence without the
        // stop the description adds.
        const QString clause = variants.rows[row][variants.Column(QStringLiteral("Clause"))];
        const QString japanese =
            variants.rows[row][variants.Column(QStringLiteral("JapaneseClause"))];
        // Both empty is allowed, for a variant that adds nothing to the description.
        if (clause.isEmpty() ? !japanese.isEmpty() : !HasJapanese(clause, japanese)) {
            error = variants.Where(row) +
                    QStringLiteral(": no Japanese clause, or one without an English clause");
            return false;
        }
        if (japanese.endsWith(kJapaneseStop)) {
            error = variants.Where(row) +
                    QStringLiteral(": the Japanese clause is a sentence without a stop");
            return false;
        }
    }

    QHash<QString, QString> signatures;  // signature -> "category/name"
    // Shared by all families. The category is part of the file name, so the same preset name may
    // appear again in another category.
    QSet<QString> fileNames;
    for (int row = 0; row < families.rows.size(); ++row) {
        const QStringList& f = families.rows[row];
        const auto cell = [&](const QString& column) { return f[families.Column(column)]; };
        MainPreset base;
        base.category = cell(QStringLiteral("Category"));
        base.family = cell(QStringLiteral("Family"));
        const QString mode = cell(QStringLiteral("Mode"));
        if (mode == QLatin1String("color")) {
            base.mode = Code::m7cf;
        } else if (mode == QLatin1String("bw")) {
            base.mode = Code::m7bw;
        } else {
            error = families.Where(row) + QStringLiteral(": mode is color or bw");
            return false;
        }
        // Starts with an entry for each of the sections, so that Texture, which has no column, has
        // one too. The loop below then replaces the ones that do have a column.
        for (const SectionInfo& section : Sections()) {
            base.presets.insert(section.folder, section.neutralName);
        }
        // The family's cells are resolved here even if its variants override them all, so that a
        // wrong name is reported against the family's own line.
        for (const auto& [column, folder] : SectionColumns()) {
            QString name;
            if (!ResolvePreset(tables, folder, cell(column), name)) {
                error = families.Where(row) +
                        QStringLiteral(": no %1 preset \"%2\"").arg(folder, cell(column));
                return false;
            }
            base.presets.insert(folder, name);
        }
        const QString look = cell(QStringLiteral("Look"));
        // The stop is added after the clause has been joined on, so one in the look would land in
        // the middle of the sentence.
        if (look.isEmpty() || look.endsWith(QLatin1Char('.'))) {
            error = families.Where(row) + QStringLiteral(": the look is a phrase without a stop");
            return false;
        }
        const QString japaneseLook = cell(QStringLiteral("JapaneseLook"));
        if (!HasJapanese(look, japaneseLook)) {
            error = families.Where(row) + QStringLiteral(": no Japanese look");
            return false;
        }
        if (japaneseLook.endsWith(kJapaneseStop)) {
            error = families.Where(row) +
                    QStringLiteral(": the Japanese look is a phrase without a stop");
            return false;
        }

        const QStringList ids =
            cell(QStringLiteral("Variants")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (ids.isEmpty()) {
            error = families.Where(row) + QStringLiteral(": no variants");
            return false;
        }
        for (const QString& id : ids) {
            const auto found = variantRows.constFind(id);
            if (found == variantRows.cend()) {
                error = families.Where(row) + QStringLiteral(": no variant ") + id;
                return false;
            }
            const QStringList& v = variants.rows[*found];
            const auto vcell = [&](const QString& column) { return v[variants.Column(column)]; };
            // A fresh copy for each variant, so that nothing one variant sets carries over to the
            // next.
            MainPreset preset = base;
            preset.variant = id;
            preset.name = vcell(QStringLiteral("Name"));
            // "{} Soft" in a family called "Alpha" becomes "Alpha Soft". A name without the braces
            // is used as it is.
            preset.name.replace(QStringLiteral("{}"), base.family);
            // The clause follows the look directly, and cells are trimmed when read, so it has to
            // start with its own punctuation: "Soft tones" and ", with heavy grain" give "Soft
            // tones, with heavy grain."
            preset.description = look + vcell(QStringLiteral("Clause")) + QLatin1Char('.');
            const QString where = families.Where(row) + QStringLiteral(", variant ") + id;
            // The Japanese clause is a sentence of its own after the look's.
            const QString japaneseClause = vcell(QStringLiteral("JapaneseClause"));
            preset.japaneseDescription = japaneseLook + kJapaneseStop;
            if (!japaneseClause.isEmpty()) {
                preset.japaneseDescription += japaneseClause + kJapaneseStop;
            }

            // Each shared column: the variant's cell when it says something, else the family's.
            const auto pick = [&](const QString& column) {
                const QString own = vcell(column);
                if (own.isEmpty()) {
                    return cell(column);
                }
                // "@Grain120" takes the value from that column of the family row, so one variant
                // can mean something different in each family. For a column that does not exist
                // the index is -1 and value() returns its fallback, a bare "@", for which the
                // section loop tests.
                if (own.startsWith(QLatin1Char('@'))) {
                    return f.value(families.Column(own.mid(1)), QStringLiteral("@"));
                }
                return own;
            };
            for (const auto& [column, folder] : SectionColumns()) {
                const QString chosen = pick(column);
                QString name;
                // A reference fails in two ways: its column does not exist, or the family has
                // nothing there. A plain "-" in the variant is no reference and passes, giving the
                // neutral preset.
                if (chosen == QLatin1String("@") ||
                    (!vcell(column).isEmpty() && vcell(column).startsWith(QLatin1Char('@')) &&
                     IsNone(chosen))) {
                    error = where + QStringLiteral(": the family has no %1").arg(vcell(column));
                    return false;
                }
                if (!ResolvePreset(tables, folder, chosen, name)) {
                    error = where + QStringLiteral(": no %1 preset \"%2\"").arg(folder, chosen);
                    return false;
                }
                preset.presets.insert(folder, name);
            }
            const QString strips = pick(QStringLiteral("Strips"));
            preset.strips = IsNone(strips) ? QString() : strips;
            if (!preset.strips.isEmpty() && !tables.strips.contains(preset.strips)) {
                error = where + QStringLiteral(": no strips \"%1\"").arg(preset.strips);
                return false;
            }
            // This array, kinds and textureColumns run in parallel, so a change of order in one
            // needs the same change in the others. Index 1 is the Leak column, the leak field and
            // the kind "LightLeak".
            QString* const textureFields[] = {&preset.border, &preset.leak, &preset.dust};
            const char* const kinds[] = {"Border", "LightLeak", "DustScratch"};
            for (int t = 0; t < 3; ++t) {
                const QString chosen = pick(textureColumns[t]);
                *textureFields[t] = IsNone(chosen) ? QString() : chosen;
                if (textureFields[t]->isEmpty()) {
                    continue;
                }
                const TextureEntry* texture = tables.FindTexture(*textureFields[t]);
                // The kind must fit the column because LayerKey goes by the kind. A border named
                // in the Dust column would take the border's layer key and replace the real
                // border.
                if (!texture || texture->kind != QLatin1String(kinds[t])) {
                    error = where + QStringLiteral(": no %1 texture \"%2\"")
                                        .arg(QLatin1String(kinds[t]), *textureFields[t]);
                    return false;
                }
            }
            const QString intensity = pick(QStringLiteral("Intensity"));
            // Starts as true so that the default of 100, where nothing is parsed, passes the test
            // below. "45" is accepted; "10" is out of range, and "-" is refused because it is no
            // number.
            bool ok = true;
            preset.intensity = intensity.isEmpty() ? 100 : intensity.toInt(&ok);
            if (!ok || preset.intensity < 20 || preset.intensity > 100) {
                error = where + QStringLiteral(": intensity is 20..100");
                return false;
            }

            // A section that does not apply in the family's mode must stay neutral, and a
            // variant must change something that shows in this mode.
            for (const SectionInfo& section : Sections()) {
                // Tested after the variant's choices are in, so it covers both rows. In black and
                // white ColorSaturation has to be neutral, and in colour ColorConversion.
                if (section.mode != 0 && section.mode != preset.mode &&
                    preset.presets.value(section.folder) != section.neutralName) {
                    error = where +
                            QStringLiteral(": %1 does not apply in this mode").arg(section.folder);
                    return false;
                }
            }
            if (preset.mode == Code::m7bw) {
                const SectionPreset* filter =
                    tables.FindSectionPreset(QStringLiteral("ColorFilter"),
                                             preset.presets.value(QStringLiteral("ColorFilter")));
                // Refused only when all three hold: a filter other than the neutral one, CFfd at 0
                // and CFpb true. With CFpb false or another CFfd the filter is accepted. The
                // pointer is not null, since the preset's name was resolved above.
                if (filter->name != FindSection(QStringLiteral("ColorFilter"))->neutralName &&
                    filter->values.value(Key::CFfd).toInt() == 0 &&
                    filter->values.value(Key::CFpb).toBool()) {
                    // Warming and cooling keep the brightness of a gray picture: no effect.
                    error =
                        where +
                        QStringLiteral(": %1 shows nothing in black and white").arg(filter->name);
                    return false;
                }
            }
            // Mostly concerns what is left after the braces are replaced. With an empty family,
            // "{} Soft" turns into " Soft" and "Old {} Soft" gets two blanks in a row; both are
            // refused.
            if (preset.name.isEmpty() || preset.name != preset.name.trimmed() ||
                preset.name.contains(QStringLiteral("  "))) {
                error = where + QStringLiteral(": bad name \"%1\"").arg(preset.name);
                return false;
            }
            const QString fileName = MainPresetFileName(preset.category, preset.name);
            if (fileNames.contains(fileName)) {
                error = where + QStringLiteral(": a second preset named ") + preset.name;
                return false;
            }
            fileNames.insert(fileName);
            // Compared across all families read so far, so two families that arrive at the same
            // settings clash as well. The message names the earlier preset.
            const QString signature = Signature(preset);
            const auto twin = signatures.constFind(signature);
            if (twin != signatures.cend()) {
                error = where + QStringLiteral(": looks the same as ") + *twin;
                return false;
            }
            signatures.insert(signature, preset.category + QLatin1Char('/') + preset.name);
            tables.mainPresets.append(preset);
        }
    }
    return true;
}

}  // namespace

const QList<SectionInfo>& Sections() {
    // Fields are the folder, the neutral preset's name, the key that holds the reference, the keys
    // the section owns, and the mode, where 0 stands for both. No key appears under two sections,
    // so MainPresetSetting can copy them in any order. The keys also fix the columns of the
    // section's table: adding one here requires a column there.
    static const QList<SectionInfo> sections = [] {
        const QString off = QStringLiteral("*Off");
        const QString neutral = QStringLiteral("*Neutral");
        using namespace Key;
        return QList<SectionInfo>{
            {QStringLiteral("ColorFilter"), off, PRcf, {CFfc, CFfd, CFwa, CFpb}, 0},
            {QStringLiteral("ColorConversion"),
             QStringLiteral("Default"),
             PRcc,
             {BWcc},
             Code::m7bw},
            {QStringLiteral("ColorSaturation"),
             neutral,
             PRsa,
             {CFsb, CSsh, CSmi, CShi, CSbr, CSby, CSbg, CSbc, CSbb, CSbm},
             Code::m7cf},
            {QStringLiteral("Tone"), neutral, PRto, {CErg, CEre, CEgr, CEbl}, 0},
            {QStringLiteral("SplitToning"), off, PRcz, {BW1s, BW1c, BW1p, BW2s, BW2c, BW2p}, 0},
            {QStringLiteral("Focus"), off, PRfo, {CFsa, CFsr, CFst, CFsl, CFbo, CFbr, CFlb}, 0},
            {QStringLiteral("Grain"),
             off,
             PRgr,
             {CGst, CGsh, CGmi, CGhi, CGgo, CGgc, BWpu, CGau, CGff, CGsr, CGsa},
             0},
            {QStringLiteral("IR"), off, PRir, {IRco, IRho, IRhg}, 0},
            {QStringLiteral("Vignette"), off, PRvi, {VGva, VGvs, VGrn, VGvf, VGda, VGds, VGce}, 0},
            {QStringLiteral("Texture"), off, PRtx, {TBLy, TDLy, TLLy, TLop, TLpr, TLcp}, 0},
        };
    }();
    return sections;
}

// The pointer goes into the static list, which does not change after it is built, so it may be
// kept. An unknown folder gives null.
const SectionInfo* FindSection(const QString& folder) {
    for (const SectionInfo& section : Sections()) {
        if (section.folder == folder) {
            return &section;
        }
    }
    return nullptr;
}

// The static keeps the filter alive and makes CreateFilter run on the first call only, so later
// calls cost nothing. It is called before the first use of ParameterRegistry in LoadFactoryTables
// and in MainPresetSetting.
void EnsureFilterRegistry() {
    static const std::shared_ptr<Filter> filter = CreateFilter(0);
    (void)filter;
}

// The last return stands for "DustScratch". LoadTextureTable admits just three kinds, so nothing
// else from the table arrives there.
int TextureEntry::LayerKey() const {
    if (kind == QLatin1String("Border")) {
        return Key::TBLy;
    }
    if (kind == QLatin1String("LightLeak")) {
        return Key::TLLy;
    }
    return Key::TDLy;
}

// Builds the layer in two passes: first the values that go with the kind, then the options of the
// table, which win. A border has no values of its own here and starts from those of a new
// SingleLayer.
QString TextureEntry::LayerText() const {
    SingleLayer layer;
    layer.fileName = ColorFile();
    layer.enabled = true;
    if (kind == QLatin1String("LightLeak")) {
        layer.mode = 2;
        layer.orientationRule = 1;
    } else if (kind == QLatin1String("DustScratch")) {
        layer.mode = 2;
        layer.opacity = 0.6f;
    }
    // The current value serves as the fallback in text form, so option and default go through the
    // same conversion. Dust without an opacity option passes on "0.6" and reads 0.6 back;
    // "opacity=0.4" replaces it. Options with other names have no effect here.
    layer.mode = options.value(QStringLiteral("mode"), QString::number(layer.mode)).toInt();
    layer.opacity =
        options.value(QStringLiteral("opacity"), QString::number(layer.opacity)).toFloat();
    layer.orientationRule =
        options.value(QStringLiteral("orient"), QString::number(layer.orientationRule)).toInt();
    return layer.ToString();
}

// Needs the folder as well as the name, because neutral names repeat across sections. The pointer
// goes into sectionPresets and holds only until that list changes.
const SectionPreset* FactoryTables::FindSectionPreset(const QString& folder,
                                                      const QString& name) const {
    for (const SectionPreset& preset : sectionPresets) {
        if (preset.folder == folder && preset.name == name) {
            return &preset;
        }
    }
    return nullptr;
}

// The base alone is enough, since LoadTextureTable refuses a second texture with the same one,
// even of another kind.
const TextureEntry* FactoryTables::FindTexture(const QString& base) const {
    for (const TextureEntry& texture : textures) {
        if (texture.base == base) {
            return &texture;
        }
    }
    return nullptr;
}

namespace {

// presets/japanese.tsv: English name to Japanese name.
bool ReadJapaneseNames(const QString& contentDir, QMap<QString, QString>& japanese, QString& path,
                       QString& error) {
    // One flat map serves sections, categories and textures alike, so an English name has a single
    // translation wherever it is used: "*Off" needs one row, not one for each section. The path is
    // handed back for the messages of JapaneseName.
    Table table;
    if (!ReadTable(contentDir + QStringLiteral("/presets/japanese.tsv"), table, error) ||
        !RequireColumns(table, {QStringLiteral("English"), QStringLiteral("Japanese")}, error)) {
        return false;
    }
    path = table.path;
    for (int row = 0; row < table.rows.size(); ++row) {
        const QString english = table.rows[row][table.Column(QStringLiteral("English"))];
        const QString translated = table.rows[row][table.Column(QStringLiteral("Japanese"))];
        if (english.isEmpty() || translated.isEmpty() || japanese.contains(english)) {
            error = table.Where(row) + QStringLiteral(": empty or repeated name");
            return false;
        }
        japanese.insert(english, translated);
    }
    return true;
}

// The Japanese name of `english`; a name the table lacks is an error, so that no factory name
// stays English in the Japanese interface.
bool JapaneseName(const QMap<QString, QString>& japanese, const QString& path,
                  const QString& english, QString& translated, QString& error) {
    // value() gives an empty string for a name that is not in the map. As the reader refuses empty
    // translations, empty can only mean missing.
    translated = japanese.value(english);
    if (translated.isEmpty()) {
        error = path + QStringLiteral(": no Japanese name for \"%1\"").arg(english);
    }
    return !translated.isEmpty();
}

}  // namespace

// Works without the parameter registry, so it can be called on its own. It appends to the list
// without clearing it, and after a failure the list may hold part of the rows.
bool LoadTextureTable(const QString& contentDir, QList<TextureEntry>& textures, QString& error) {
    Table table;
    if (!ReadTable(contentDir + QStringLiteral("/textures/textures.tsv"), table, error) ||
        !RequireColumns(
            table,
            {QStringLiteral("Base"), QStringLiteral("Kind"), QStringLiteral("Category"),
             QStringLiteral("Name"), QStringLiteral("Recipe"), QStringLiteral("Options")},
            error)) {
        return false;
    }
    QSet<QString> bases;
    for (int row = 0; row < table.rows.size(); ++row) {
        const auto cell = [&](const char* column) {
            return table.rows[row][table.Column(QLatin1String(column))];
        };
        TextureEntry texture;
        texture.base = cell("Base");
        texture.kind = cell("Kind");
        texture.category = cell("Category");
        texture.name = cell("Name");
        texture.recipe = cell("Recipe");
        for (const QString& word : cell("Options").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            // Catches a word without an equals sign, where the index is -1, and one with nothing
            // before it, where it is 0. Only the first sign splits: "a=b=c" is stored as a with
            // the value "b=c".
            if (equals <= 0) {
                error =
                    table.Where(row) + QStringLiteral(": option \"%1\" is no key=value").arg(word);
                return false;
            }
            texture.options.insert(word.left(equals), word.mid(equals + 1));
        }
        if (texture.base.isEmpty() || bases.contains(texture.base) ||
            texture.base.contains(QLatin1Char('/')) || texture.name.isEmpty() ||
            texture.category.isEmpty()) {
            error = table.Where(row) + QStringLiteral(": empty or repeated texture");
            return false;
        }
        // The set of kinds is closed because LayerKey treats whatever it does not recognise as
        // dust.
        if (texture.kind != QLatin1String("Border") && texture.kind != QLatin1String("LightLeak") &&
            texture.kind != QLatin1String("DustScratch")) {
            error = table.Where(row) + QStringLiteral(": unknown kind ") + texture.kind;
            return false;
        }
        bases.insert(texture.base);
        textures.append(texture);
    }
    QMap<QString, QString> japanese;
    QString path;
    if (!ReadJapaneseNames(contentDir, japanese, path, error)) {
        return false;
    }
    // Only the category is translated. The texture's own name stays as it is and serves both
    // languages in TextureSetting.
    for (TextureEntry& texture : textures) {
        if (!JapaneseName(japanese, path, texture.category, texture.japaneseCategory, error)) {
            return false;
        }
    }
    return true;
}

// The Japanese names of every section preset and main-preset category.
bool LoadJapaneseNames(const QString& contentDir, FactoryTables& tables, QString& error) {
    // Has to run after the loaders that fill both lists. One name without a translation fails the
    // whole load.
    QMap<QString, QString> japanese;
    QString path;
    if (!ReadJapaneseNames(contentDir, japanese, path, error)) {
        return false;
    }
    for (SectionPreset& preset : tables.sectionPresets) {
        if (!JapaneseName(japanese, path, preset.name, preset.japaneseName, error)) {
            return false;
        }
    }
    // Only the category is looked up, so presets made from families have no Japanese name and
    // MainPresetSetting falls back to the English one.
    for (MainPreset& preset : tables.mainPresets) {
        if (!JapaneseName(japanese, path, preset.category, preset.japaneseCategory, error)) {
            return false;
        }
    }
    return true;
}

// Starts from empty tables, so a second call replaces what was there. When it returns false the
// tables may be partly filled and error says why.
bool LoadFactoryTables(const QString& contentDir, FactoryTables& tables, QString& error) {
    EnsureFilterRegistry();
    tables = FactoryTables();
    if (!LoadSections(contentDir, tables, error) ||
        !LoadTextureTable(contentDir, tables.textures, error) ||
        !LoadStrips(contentDir, tables, error) || !LoadMainPresets(contentDir, tables, error) ||
        !LoadJapaneseNames(contentDir, tables, error)) {
        return false;
    }
    // Added after the checks and translations, since these presets come from no table and bring
    // their Japanese texts along. They therefore stand at the end of the list.
    tables.mainPresets.append(NeutralMainPresets());
    return true;
}

// The presets map is left empty on purpose of the lookup: MainPresetSetting takes the neutral name
// for a section that has no entry.
QList<MainPreset> NeutralMainPresets() {
    // Every section at its neutral preset: the registered defaults of each filter mode.
    MainPreset colour;
    // The Japanese names are the translation's, by which the window finds these presets.
    colour.category = QStringLiteral("Neutral");
    colour.japaneseCategory = QStringLiteral("ニュートラル");
    colour.name = QStringLiteral("Neutral");
    colour.japaneseName = QStringLiteral("ニュートラル");
    colour.description = QStringLiteral("The photograph as it was taken, with no film look.");
    colour.japaneseDescription = QStringLiteral("フィルムの効果をかけない、撮影したままの写真。");
    colour.mode = Code::m7cf;
    // A copy, so that the category and its translation are shared. Name, descriptions and mode are
    // all replaced below.
    MainPreset blackAndWhite = colour;
    blackAndWhite.name = QStringLiteral("Neutral (B&W)");
    blackAndWhite.japaneseName = QStringLiteral("ニュートラル (白黒)");
    blackAndWhite.description =
        QStringLiteral("A plain black-and-white conversion with no film look.");
    blackAndWhite.japaneseDescription =
        QStringLiteral("フィルムの効果をかけない、素直なモノクロ変換。");
    blackAndWhite.mode = Code::m7bw;
    return {colour, blackAndWhite};
}

QString SectionPresetFileName(const QString& name) {
    return EscapeFileName(name + QStringLiteral(".f1s"));
}

// LoadMainPresets uses the result to detect clashes, so what has to be unique is the escaped name
// and not the one shown.
QString MainPresetFileName(const QString& category, const QString& name) {
    return EscapeFileName(category + QStringLiteral("__") + name + QStringLiteral(".f1s"));
}

// The prefix stays outside the escaping. The "Custom_Factory: " reference in MainPresetSetting is
// put together in the same way.
QString FactoryReference(const QString& presetName) {
    return QStringLiteral("Factory: ") + EscapeFileName(presetName);
}

// Writes the texts twice: into the maps by language under SEls, SElc and SEld, and as plain
// strings under SEna, SEca and SEde. The Japanese counterpart fills the maps only, so the plain
// strings stay English.
void SetEnglishTexts(ParameterSet& set, const QString& name, const QString& category,
                     const QString& description) {
    const auto put = [&set](int key, const QString& text) {
        // Reads the map, adds one language and stores it again, so that a text already there in
        // the other language survives. A key not yet set gives an empty map to start from.
        QVariantMap map = set.value(key).toMap();
        map.insert(kEnglish, text);
        set.insert(key, map);
    };
    put(Key::SEls, name);
    put(Key::SElc, category);
    put(Key::SEld, description);
    set.insert(Key::SEna, name);
    set.insert(Key::SEca, category);
    set.insert(Key::SEde, description);
}

void SetJapaneseTexts(ParameterSet& set, const QString& name, const QString& category,
                      const QString& description) {
    const auto put = [&set](int key, const QString& text) {
        QVariantMap map = set.value(key).toMap();
        map.insert(kJapanese, text);
        set.insert(key, map);
    };
    put(Key::SEls, name);
    put(Key::SElc, category);
    put(Key::SEld, description);
}

// Holds only the section's own values on top of an empty record, unlike MainPresetSetting, which
// starts from all defaults. The category is empty because a section preset has none.
ParameterSet SectionPresetSetting(const SectionPreset& preset) {
    ParameterSet set = EmptySettingsRecord();
    for (auto it = preset.values.cbegin(); it != preset.values.cend(); ++it) {
        set.insert(it.key(), it.value());
    }
    SetEnglishTexts(set, preset.name, QString(), preset.description);
    if (!preset.japaneseName.isEmpty()) {
        SetJapaneseTexts(set, preset.japaneseName, QString(), preset.japaneseDescription);
    }
    set.remove(Key::SEna);  // never written; kept out so that the set holds only its keys
    set.remove(Key::SEca);
    set.remove(Key::SEde);
    return set;
}

// Built in layers, where a later one overwrites an earlier one: registered defaults, mode and
// intensity, section presets, strips, textures, texts. The preset's names must exist in the
// tables, because the lookups are used without a test.
ParameterSet MainPresetSetting(const FactoryTables& tables, const MainPreset& preset) {
    EnsureFilterRegistry();
    ParameterSet set;
    for (auto it = ParameterRegistry::Instance().Definitions().cbegin();
         it != ParameterRegistry::Instance().Definitions().cend(); ++it) {
        set.insert(it.key(), it->defaultValue);
    }
    set.insert(Key::FiMO, preset.mode);
    set.insert(Key::OvIn, preset.intensity);
    for (const SectionInfo& section : Sections()) {
        // What the loop over the defaults put in for such keys stays; this step adds neither the
        // section's values nor its reference.
        if (section.mode != 0 && section.mode != preset.mode) {
            continue;  // keys of the other mode are not part of this setting
        }
        const QString name = preset.presets.value(section.folder, section.neutralName);
        // Found for any loaded preset: LoadSections makes sure of the neutral one, and
        // LoadMainPresets has resolved the others.
        const SectionPreset* values = tables.FindSectionPreset(section.folder, name);
        for (auto it = values->values.cbegin(); it != values->values.cend(); ++it) {
            set.insert(it.key(), it.value());
        }
        set.insert(section.referenceKey, FactoryReference(name));
    }
    // After the sections, so that a strips value wins over that of a section preset for the same
    // key.
    if (!preset.strips.isEmpty()) {
        const ParameterSet strips = tables.strips.value(preset.strips);
        for (auto it = strips.cbegin(); it != strips.cend(); ++it) {
            set.insert(it.key(), it.value());
        }
    }
    bool textured = false;
    // The three textures go to different layer keys, because the loader has matched each kind to
    // its field, so none replaces another.
    for (const QString* base : {&preset.border, &preset.leak, &preset.dust}) {
        if (base->isEmpty()) {
            continue;
        }
        const TextureEntry* texture = tables.FindTexture(*base);
        set.insert(texture->LayerKey(), texture->LayerText());
        textured = true;
    }
    // Must come after the loop over the sections, which has already written a plain factory
    // reference under the same key.
    if (textured) {
        // The layers no longer match the neutral texture preset they started from.
        set.insert(Key::PRtx,
                   QStringLiteral("Custom_Factory: ") + EscapeFileName(QStringLiteral("*Off")));
    }
    SetEnglishTexts(set, preset.name, preset.category, preset.description);
    // Tests the category and not the name, because a preset from the tables has a translated
    // category but no Japanese name of its own. The two neutral presets have both.
    if (!preset.japaneseCategory.isEmpty()) {
        SetJapaneseTexts(set, preset.japaneseName.isEmpty() ? preset.name : preset.japaneseName,
                         preset.japaneseCategory, preset.japaneseDescription);
    }
    return set;
}

// A small record with a single layer, its kind and its texts. The description is empty in both
// languages, as the texture table has no column for one.
ParameterSet TextureSetting(const TextureEntry& texture) {
    ParameterSet set = EmptySettingsRecord();
    set.insert(texture.LayerKey(), texture.LayerText());
    set.insert(Key::TxMO, texture.kind);
    SetEnglishTexts(set, texture.name, texture.category, QString());
    if (!texture.japaneseCategory.isEmpty()) {
        SetJapaneseTexts(set, texture.name, texture.japaneseCategory, QString());
    }
    // As in SectionPresetSetting, the plain strings are taken out again and only the maps by
    // language remain.
    set.remove(Key::SEna);
    set.remove(Key::SEca);
    set.remove(Key::SEde);
    return set;
}
