/*
 * Runs texts of several lengths through a label at set widths and compares what it says is cut
 * with the lines it shows. A second label is then shown so that a hover can bring up its tooltip.
 */
#include "ui/ElidedLabel.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

TEST(ElidedLabelTest, WhatDoesNotFitEndsWithAnEllipsisAndShowsWholeOnHover) {
    const QString name = QStringLiteral("Épicerie fine et droguerie générale du Vieux-Port");
    const struct {
        QString text;
        int lines;
        int width;
        bool elided;
        int shownLines;
    } cases[] = {
        {QStringLiteral("Centre"), 1, 300, false, 1},
        {name, 1, 120, true, 1},
        {name, 2, 120, true, 2},
        {name, 2, 2000, false, 1},
        // A word wider than the label is broken, never cut silently.
        {QStringLiteral("Supermarchéalimentationgénérale"), 2, 90, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.width));
        ElidedLabel label(c.text, c.lines);
        label.resize(c.width, 60);
        EXPECT_EQ(label.text(), c.text); // always the whole text
        EXPECT_EQ(label.isElided(), c.elided);
        const QStringList lines = label.shownLines();
        EXPECT_EQ(lines.size(), c.shownLines);
        // A cut text ends with the single character U+2026, not three dots. An uncut one, joined
        // by spaces, must give back the whole text, so wrapping may drop only the space at a
        // break.
        if (c.elided)
            EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
        else
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text);
        for (const QString& line : lines)
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), c.width);
    }

    ElidedLabel label(name);
    label.resize(120, 30);
    label.show();
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &hover);
    EXPECT_EQ(QToolTip::text(), name);
    // The tooltip belongs to the whole application and would outlive the label.
    QToolTip::hideText();
}
