#include "ui/Theme.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(ThemeTest, TheFontsTravelInsideTheProgram) {
    for (const char* file :
         {"Inter-Regular.otf", "Inter-SemiBold.otf", "Inter-Bold.otf", "MaterialIcons-Regular.ttf"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/fonts/") + QLatin1String(file))) << file;
    const QStringList families = loadShippedFonts();
    EXPECT_TRUE(families.contains("Inter")) << families.join(", ").toStdString();
    EXPECT_TRUE(families.contains("Material Icons")) << families.join(", ").toStdString();
}
