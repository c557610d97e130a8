// Texture-layer records and their text form, and the legacy layer-list text.

#include "ModelTestSupport.h"
#include "model/TextureLayerList.h"

namespace {

// The file name is empty, so the text starts with a separator. Opacity and zoom start at 1 and the
// rest at 0, which makes a new layer disabled. The loaded flag and the image are not part of the
// text.
TEST(SingleLayer, NewLayerHoldsTheResetValues) {
    const SingleLayer layer;
    EXPECT_EQ(layer.ToString(), QStringLiteral("*^*0*^*0*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1"));
    EXPECT_FALSE(layer.loaded);
    EXPECT_FALSE(layer.image);
}

// The expected texts are what ToString writes, with floats in their short form such as 0.6. An
// index outside 0 to 2 gives an empty text, and the registry's default for TDLy uses the written
// form too.
TEST(SingleLayer, BuiltInLayersWriteBackWithTheirOwnNumberFormat) {
    const char* const written[] = {
        "GrungeFrame1_rgb.jpg*^*0*^*0*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1",
        "dust6_rgb.jpg*^*2*^*0*^*0.6*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1",
        "LightLeak_CornerBlob_rgb.jpg*^*2*^*1*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1",
    };
    for (int i = 0; i < 3; ++i) {
        SingleLayer layer;
        layer.FromString(BuiltInOverlayTable(i));
        EXPECT_EQ(layer.ToString(), QString::fromUtf8(written[i]));
        EXPECT_FALSE(layer.enabled);
    }
    EXPECT_TRUE(BuiltInOverlayTable(3).isEmpty());
    EXPECT_TRUE(BuiltInOverlayTable(-1).isEmpty());
    EXPECT_EQ(ParameterRegistry::Instance().DefaultOf(Key::TDLy), QVariant(QString(written[1])));
}

// The first text has a fourteenth field, which is ignored. The second stops after reserved3, its
// ninth field, so invert and both flips fall back to false and zoom to 1; writing it back gives
// all thirteen fields.
TEST(SingleLayer, ReadsEveryFieldInOrderAndTheNineFieldFormWithoutFlipsAtUnitZoom) {
    struct Case {
        const char* text;
        const char* fileName;
        int mode, orientationRule;
        float opacity;
        bool enabled, tile, reserved1;
        float reserved2, reserved3;
        bool invert, flipHorizontal, flipVertical;
        float zoom;
        const char* written;
    };
    const Case cases[] = {
        {"f.png*^*7*^*1*^*0.25*^*1*^*1*^*1*^*2.5*^*3.5*^*1*^*1*^*1*^*1.75*^*extra", "f.png", 7, 1,
         0.25f, true, true, true, 2.5f, 3.5f, true, true, true, 1.75f,
         "f.png*^*7*^*1*^*0.25*^*1*^*1*^*1*^*2.5*^*3.5*^*1*^*1*^*1*^*1.75"},
        {"old.jpg*^*2*^*0*^*0.5*^*1*^*0*^*0*^*0*^*0", "old.jpg", 2, 0, 0.5f, true, false, false,
         0.0f, 0.0f, false, false, false, 1.0f,
         "old.jpg*^*2*^*0*^*0.5*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Over a layer whose every field is set: the fields a text lacks are reset.
        SingleLayer layer;
        // The flags are on and zoom is 3 here, so a value left over from this text would show up
        // in the nine-field case.
        layer.FromString("x.jpg*^*1*^*1*^*1*^*1*^*1*^*1*^*1*^*1*^*1*^*1*^*1*^*3");
        layer.FromString(QString::fromUtf8(c.text));
        EXPECT_EQ(layer.fileName, QString::fromUtf8(c.fileName));
        EXPECT_EQ(layer.mode, c.mode);
        EXPECT_EQ(layer.orientationRule, c.orientationRule);
        EXPECT_FLOAT_EQ(layer.opacity, c.opacity);
        EXPECT_EQ(layer.enabled, c.enabled);
        EXPECT_EQ(layer.tile, c.tile);
        EXPECT_EQ(layer.reserved1, c.reserved1);
        EXPECT_FLOAT_EQ(layer.reserved2, c.reserved2);
        EXPECT_FLOAT_EQ(layer.reserved3, c.reserved3);
        EXPECT_EQ(layer.invert, c.invert);
        EXPECT_EQ(layer.flipHorizontal, c.flipHorizontal);
        EXPECT_EQ(layer.flipVertical, c.flipVertical);
        EXPECT_FLOAT_EQ(layer.zoom, c.zoom);
        EXPECT_EQ(layer.ToString(), QString::fromUtf8(c.written));
    }
}

// Flags are read as numbers, so "yes" leaves the layer disabled, unlike a bool in a setting text.
// A nan and a value too large for a float, such as 1e99, also become 0.
TEST(SingleLayer, BadNumbersReadAsZeroAndShortTextsChangeNothing) {
    SingleLayer layer;
    layer.FromString("a.jpg*^*two*^**^*nan*^*yes*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1e99");
    EXPECT_EQ(layer.mode, 0);
    EXPECT_FLOAT_EQ(layer.opacity, 0.0f);
    EXPECT_FALSE(layer.enabled);
    EXPECT_FLOAT_EQ(layer.zoom, 0.0f);

    // Starts from a layer that differs from the reset values, so both a reset and a partial read
    // would be noticed. The longest text below has eight fields, one short of the smallest form
    // accepted.
    layer.FromString(BuiltInOverlayTable(1));
    const QString before = layer.ToString();
    for (const char* text : {"", "only.jpg", "a*^*1*^*2*^*3*^*4*^*5*^*6*^*7"}) {
        layer.FromString(QString::fromUtf8(text));
        EXPECT_EQ(layer.ToString(), before) << text;
    }
}

TEST(SingleLayer, ChangingTheFileNameMarksTheImageAsNotLoaded) {
    SingleLayer layer;
    layer.FromString(BuiltInOverlayTable(0));
    // Set by hand to stand for a cached image, as no image is read in this test.
    layer.loaded = true;
    layer.FromString(BuiltInOverlayTable(0));
    EXPECT_TRUE(layer.loaded);  // same name: the cached image stays valid
    layer.SetFileName(QStringLiteral("GrungeFrame1_rgb.jpg"));
    EXPECT_TRUE(layer.loaded);
    layer.SetFileName(QStringLiteral("other_rgb.jpg"));
    EXPECT_FALSE(layer.loaded);
    layer.loaded = true;
    layer.FromString(BuiltInOverlayTable(1));
    EXPECT_FALSE(layer.loaded);
}

// AppendFields adds thirteen entries and ParseFields takes the same number off the front, which
// lets a list reader call it layer after layer on one shared list. The tail entry shows that
// neither one field too many nor too few is consumed.
TEST(SingleLayer, ParseFieldsConsumesOneLayerFromTheFront) {
    QStringList fields;
    SingleLayer first;
    first.FromString(BuiltInOverlayTable(1));
    first.AppendFields(fields);
    fields << "tail";
    SingleLayer read;
    read.ParseFields(fields, 13);
    EXPECT_EQ(read.ToString(), first.ToString());
    EXPECT_EQ(fields, QStringList{"tail"});
    read.ParseFields(fields, 5);  // more than the list holds: nothing happens
    EXPECT_EQ(fields, QStringList{"tail"});
}

// AddLayer returns the index of the new layer and also makes it the current one, so current moves
// from -1 to 0 and then to 1.
TEST(TextureLayerList, NewListIsEmptyWithTheTexturesFolder) {
    TextureLayerList list;
    EXPECT_EQ(list.current, -1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.folder.endsWith(QStringLiteral("/Textures/")));
    EXPECT_EQ(list.AddLayer(), 0);
    EXPECT_EQ(list.AddLayer(), 1);
    EXPECT_EQ(list.current, 1);
    EXPECT_EQ(list.At(1)->ToString(), SingleLayer().ToString());
}

// The rule kept is that an empty list has current -1 and any other list has current within 0 to
// Count() - 1. A list that breaks it loses all its layers; the index is not moved into range.
TEST(TextureLayerList, ValidateClearsAnInconsistentList) {
    TextureLayerList list;
    list.AddLayer();
    list.current = 1;
    list.Validate();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.current, -1);

    list.AddLayer();
    list.current = -1;
    list.Validate();
    EXPECT_EQ(list.Count(), 0);

    list.current = 0;  // empty list must have -1
    list.Validate();
    EXPECT_EQ(list.current, -1);

    list.AddLayer();
    list.Validate();
    EXPECT_EQ(list.Count(), 1);
}

// The text has 30 fields: the count 2, the current index 1, and 14 for each layer, of which the
// first is the lead value 0 and thirteen belong to the layer.
TEST(TextureLayerList, LegacyTextReadsEveryLayerFromItsShare) {
    SingleLayer dust;
    dust.FromString(BuiltInOverlayTable(1));
    SingleLayer leak;
    leak.FromString(BuiltInOverlayTable(2));
    QStringList fields{"2", "1", "0"};
    dust.AppendFields(fields);
    fields << "0";
    leak.AppendFields(fields);

    TextureLayerList list;
    list.FromLegacyString(fields.join("*^*"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.current, 1);
    EXPECT_EQ(list.At(0)->ToString(), dust.ToString());
    EXPECT_EQ(list.At(1)->ToString(), leak.ToString());

    // The oldest form: nine fields per layer.
    TextureLayerList old;
    // Twelve fields for one layer: two in front, the lead value and nine of its own. Zoom is not
    // among them and takes its reset value 1.
    old.FromLegacyString("1*^*0*^*0*^*old.jpg*^*2*^*0*^*0.5*^*1*^*0*^*0*^*0*^*0");
    ASSERT_EQ(old.Count(), 1);
    EXPECT_EQ(old.At(0)->fileName, QStringLiteral("old.jpg"));
    EXPECT_FLOAT_EQ(old.At(0)->zoom, 1.0f);
}

// Reading replaces what the list held: a count of 0 or an empty text leaves no layers, and the
// changed folder goes back to the textures folder.
TEST(TextureLayerList, LegacyTextEdgeCases) {
    TextureLayerList list;
    list.AddLayer();
    list.folder = "/elsewhere/";
    list.FromLegacyString("0*^*3*^*whatever");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.current, -1);
    EXPECT_TRUE(list.folder.endsWith("/Textures/"));

    list.FromLegacyString("");
    EXPECT_EQ(list.Count(), 0);

    // A current index beyond the layers read leaves the list empty.
    SingleLayer layer;
    QStringList fields{"1", "4", "0"};
    layer.AppendFields(fields);
    list.FromLegacyString(fields.join("*^*"));
    EXPECT_EQ(list.Count(), 0);

    // A share whose lead value is not 0 is passed over; the next layer still
    // reads its own share and no empty slot remains.
    SingleLayer leak;
    leak.FromString(BuiltInOverlayTable(2));
    // The 5 is the first layer's lead value. Its thirteen fields still have to be taken off the
    // list, or the second layer would start reading in the middle of them.
    QStringList mixed{"2", "0", "5"};
    layer.AppendFields(mixed);
    mixed << "0";
    leak.AppendFields(mixed);
    TextureLayerList fresh;
    fresh.FromLegacyString(mixed.join("*^*"));
    ASSERT_EQ(fresh.Count(), 1);
    EXPECT_EQ(fresh.At(0)->ToString(), leak.ToString());

    // A count without enough fields never reads past the text.
    TextureLayerList sparse;
    sparse.FromLegacyString("5*^*0*^*0*^*0");
    // Two fields remain for five announced layers, not even one each. Only the upper bound is
    // fixed here, so the exact count is left open.
    EXPECT_LE(sparse.Count(), 5);
}

}  // namespace
