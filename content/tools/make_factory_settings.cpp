// make_factory_settings: writes the factory catalogue (main presets and section presets) from
// the tables under content/ with the project's setting writer.
//
//   make_factory_settings <content folder> <factory root>   write the settings
//   make_factory_settings <content folder> --list           print the main presets as a table
//
// The factory root is <data>/Velmora/Emulsor 5. Exit status 0 on success, 1 with the reason on
// standard error.

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

#include "content/FactoryTables.h"
#include "content/FactoryWriter.h"
#include "model/ParameterKeys.h"

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "make_factory_settings: %s\n", message.toLocal8Bit().constData());
    return 1;
}

void List(const FactoryTables& tables) {
    QTextStream out(stdout);
    out << "Category\tName\tMode";
    for (const SectionInfo& section : Sections()) {
        out << '\t' << section.folder;
    }
    out << "\tStrips\tBorder\tLeak\tDust\tIntensity\tDescription\tJapaneseDescription\n";
    for (const MainPreset& preset : tables.mainPresets) {
        out << preset.category << '\t' << preset.name << '\t'
            << (preset.mode == Code::m7bw ? "bw" : "color");
        for (const SectionInfo& section : Sections()) {
            const bool applies = section.mode == 0 || section.mode == preset.mode;
            out << '\t' << (applies ? preset.presets.value(section.folder) : QStringLiteral("."));
        }
        out << '\t' << preset.strips << '\t' << preset.border << '\t' << preset.leak << '\t'
            << preset.dust << '\t' << preset.intensity << '\t' << preset.description << '\t'
            << preset.japaneseDescription << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        return Fail(QStringLiteral(
            "usage: make_factory_settings <content folder> <factory root> | --list"));
    }
    FactoryTables tables;
    QString error;
    if (!LoadFactoryTables(args[0], tables, error)) {
        return Fail(error);
    }
    if (args[1] == QLatin1String("--list")) {
        List(tables);
        return 0;
    }
    if (!WriteFactorySettings(tables, QDir::cleanPath(args[1]), error)) {
        return Fail(error);
    }
    std::printf("make_factory_settings: %lld main presets, %lld section presets\n",
                static_cast<long long>(tables.mainPresets.size()),
                static_cast<long long>(tables.sectionPresets.size()));
    return 0;
}
