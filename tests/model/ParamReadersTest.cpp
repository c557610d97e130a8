// The typed single-key reads the window and the film kernels share: a value of the asked type
// unchanged, another converted when it converts, else the fallback, also for an absent key.
#include <gtest/gtest.h>

#include <QVariantMap>
#include <limits>

#include "model/ParamReaders.h"

namespace {

struct ReadCase {
    const char* what;
    QVariant value;  // invalid: the key is absent
    QString text;
    bool flag;
    int number;
};

TEST(ParamReaders, ReadTextFlagAndNumberWithTheirFallbacks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<ReadCase> cases = {
        {"absent", QVariant(), QString(), false, 0},
        {"text false", QVariant(QStringLiteral("false")), QStringLiteral("false"), false, 0},
        {"text true", QVariant(QStringLiteral("true")), QStringLiteral("true"), true, 0},
        {"text number", QVariant(QStringLiteral("12")), QStringLiteral("12"), true, 12},
        {"bool", QVariant(true), QStringLiteral("true"), true, 1},
        {"int", QVariant(42), QStringLiteral("42"), true, 42},
        {"double", QVariant(2.5), QStringLiteral("2.5"), true, 3},
        // Not finite: no flag and no number, as the kernels need.
        {"not finite", QVariant(nan), QStringLiteral("nan"), false, 0},
        {"map", QVariant(QVariantMap{{QStringLiteral("en-us"), QStringLiteral("x")}}), QString(),
         false, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterSet set;
        if (c.value.isValid()) {
            set.insert(7, c.value);
        }
        EXPECT_EQ(ParamString(set, 7), c.text);
        EXPECT_EQ(ParamBool(set, 7), c.flag);
        EXPECT_EQ(ConvertedParameter<int>(set, 7, 0), c.number);
    }
}

TEST(ParamReaders, MapIsTakenAsItIsAndOtherValuesGiveAnEmptyMap) {
    const QVariantMap names{{QStringLiteral("en-us"), QStringLiteral("Neutral")}};
    ParameterSet set{{1, names}, {2, QStringLiteral("Neutral")}, {3, 5}};
    EXPECT_EQ(ParamMap(set, 1), names);
    EXPECT_TRUE(ParamMap(set, 2).isEmpty());
    EXPECT_TRUE(ParamMap(set, 3).isEmpty());
    EXPECT_TRUE(ParamMap(set, 4).isEmpty());
}

}  // namespace
