#include "model/SettingUpgrade.h"

#include <array>
#include <utility>

void PutLocaleText(ParameterSet& set, int key, const QString& locale, const QString& text) {
    QVariantMap map = set.value(key).toMap();
    map.insert(locale, text);
    set.insert(key, map);
}

int TextureCategoryOf(const QString& fileName) {
    static const std::array<std::pair<const char*, int>, 10> kRules = {{
        {"border", 0},
        {"color_film", 0},
        {"koda", 0},
        {"painted", 0},
        {"tovan_film", 0},
        {"dust", 1},
        {"scratch", 1},
        {"scan_brush", 1},
        {"papertexture", 1},
        {"leak", 2},
    }};
    for (const auto& [substring, category] : kRules) {
        if (fileName.contains(QLatin1String(substring), Qt::CaseInsensitive)) {
            return category;
        }
    }
    return 0;
}

QString TextureFileNameFor(const QString& fileName) {
    static const std::array<std::pair<const char*, const char*>, 6> kRenames = {{
        {"GrungeBorder1", "GrungeFrame11"},
        {"GrungeBorder2", "GrungeFrame7"},
        {"tovan_color_film_5_alpha", "5_5025349740_413386132d_o"},
        {"tovan_color_film_2", "2_5025340072_da89725d28_o"},
        {"tovan_film1", "GrungeFrame1"},
        {"tovan_film3", "GrungeFrame3"},
    }};
    QString name = fileName;
    name.remove(QLatin1String(".png"), Qt::CaseSensitive);
    name += QLatin1String("_rgb.jpg");
    for (const auto& [older, current] : kRenames) {
        name.replace(QLatin1String(older), QLatin1String(current), Qt::CaseSensitive);
    }
    return name;
}
