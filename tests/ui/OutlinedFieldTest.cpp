// A refused field keeps its name beside the reason, and a caption longer than the field is cut
// with "…", the whole of it on hover.
#include "ui/OutlinedField.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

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

// A field in error stays red while the user types in it to mend it, and is blue again after.
TEST(OutlinedFieldTest, AFieldInErrorStaysRedWhileItHasTheFocus) {
    QWidget window;
    auto* field = new OutlinedField(QStringLiteral("Prix unitaire"), &window);
    field->resize(240, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->edit()->hasFocus());
    // The outline's left edge, half way down (drawn smoothed: a tint of its colour).
    const auto edgeIsRed = [&] {
        const QColor edge = field->grab().toImage().pixelColor(1, 34);
        return edge.red() > edge.blue();
    };
    EXPECT_FALSE(edgeIsRed());
    field->showWarning(QStringLiteral("Nombre invalide"), 60'000);
    EXPECT_TRUE(edgeIsRed());
    QTest::keyClick(field->edit(), Qt::Key_2); // typing ends the warning
    EXPECT_FALSE(edgeIsRed());
}
