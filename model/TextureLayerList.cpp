/*
 * Keeps the layers of an overlay pass as shared pointers together with the index of the current
 * one, and fills them from the older whole-list text. That reader reuses the layers already
 * present, appends what is lacking and ends with Validate, which empties the list if the index
 * does not fit.
 */
#include "model/TextureLayerList.h"

#include <QStringList>
#include <algorithm>

#include "model/SettingsFolders.h"

QString TexturesFolder() {
    return FactorySettingsRoot() + QStringLiteral("/Textures/");
}

TextureLayerList::TextureLayerList() {
    Clear();
}

void TextureLayerList::Clear() {
    current = -1;
    layers.clear();
    folder = TexturesFolder();
}

int TextureLayerList::AddLayer() {
    layers.push_back(std::make_shared<SingleLayer>());
    current = Count() - 1;
    return current;
}

std::shared_ptr<SingleLayer>& TextureLayerList::At(int index) {
    // An index out of range throws std::out_of_range; a negative one becomes a huge size_t and
    // throws too.
    return layers.at(static_cast<size_t>(index));
}

const std::shared_ptr<SingleLayer>& TextureLayerList::At(int index) const {
    return layers.at(static_cast<size_t>(index));
}

void TextureLayerList::Validate() {
    const bool valid = layers.empty() ? current == -1 : current >= 0 && current < Count();
    if (!valid) {
        Clear();
    }
}

void TextureLayerList::FromLegacyString(const QString& text) {
    QStringList parts = text.split(QStringLiteral("*^*"), Qt::KeepEmptyParts, Qt::CaseSensitive);
    int count = 0;
    if (!parts.isEmpty()) {
        count = parts.takeFirst().toInt();
    }
    if (count >= 1 && count < Count()) {
        layers.resize(static_cast<size_t>(count));
    }
    if (count < 1) {
        Clear();
        return;
    }
    // Without an index the text names no current layer.
    current = parts.isEmpty() ? -1 : parts.takeFirst().toInt();
    // Two layers of 9 fields leave 20 parts, so each share is 10: one lead value and 9 fields.
    const auto share = static_cast<int>(parts.size()) / count;
    for (int i = 0; i < count && !parts.isEmpty(); ++i) {
        const int lead = parts.takeFirst().toInt();
        const int fieldCount = share - 1;
        if (lead != 0) {
            // A share that names no layer is passed over whole.
            const auto skip = std::min<qsizetype>(std::max(fieldCount, 0), parts.size());
            parts.erase(parts.begin(), parts.begin() + skip);
            continue;
        }
        // After a skipped share, i can run ahead of the list. If the list was empty and share 0
        // was skipped, share 1 is stored at index 0.
        int target = i;
        if (target >= Count()) {
            // Appended, so the list never holds an empty slot.
            layers.push_back(std::make_shared<SingleLayer>());
            target = Count() - 1;
        }
        At(target)->ParseFields(parts, fieldCount);
    }
    // Skipped shares can leave fewer layers than the text's index expects; the list is then
    // cleared.
    Validate();
}
