// A refused field keeps its name beside the reason, and a caption longer than the field is cut
// with "…", the whole of it on hover.
#include "ui/OutlinedField.h"

#include <gtest/gtest.h>

TEST(OutlinedFieldTest, ARefusedFieldKeepsItsNameAndALongCaptionShowsWholeOnHover) {
    OutlinedField field(QStringLiteral("Prix unitaire"));
    field.resize(320, 56);
    field.show();
    field.showWarning(QStringLiteral("Nombre invalide"), 60'000);
    EXPECT_EQ(field.caption(), "Prix unitaire — Nombre invalide");
    EXPECT_EQ(field.toolTip(), "");
    // A newer warning replaces the older one; the name is not repeated.
    field.showWarning(QStringLiteral("Trop grand"), 60'000);
    EXPECT_EQ(field.caption(), "Prix unitaire — Trop grand");
    // A required field's mark goes; a warning that names the field stands alone.
    OutlinedField label(QStringLiteral("Libellé*"));
    label.showWarning(QStringLiteral("Ce nom existe déjà"), 60'000);
    EXPECT_EQ(label.caption(), "Libellé — Ce nom existe déjà");
    label.showWarning(QStringLiteral("Libellé requis"), 60'000);
    EXPECT_EQ(label.caption(), "Libellé requis");
    // Narrow (800 × 600): the caption is cut, its whole text on hover.
    field.resize(120, 56);
    EXPECT_EQ(field.toolTip(), "Prix unitaire — Trop grand");
}
