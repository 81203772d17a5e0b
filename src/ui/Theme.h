#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

class QWidget;

// The colours, fonts and icons shared by every screen.
namespace Theme {
inline const QColor blue{33, 150, 243};
inline const QColor red{244, 67, 54};
inline const QColor blueGrey{96, 125, 139};
inline const QColor grey{117, 117, 117};
inline const QColor lightGrey{238, 238, 238};
// A critical label's text: a darker red than the buttons', readable as text.
inline const QColor criticalText{0xC6, 0x28, 0x28};
// The line being changed in the entry panel: amber, apart from the blue of the focus.
inline const QColor markedLine{0xFF, 0xF3, 0xC4};
// The row of a list's current cell (the same blue as a focused cell).
inline const QColor currentRow{0xE3, 0xF2, 0xFD};
// The shadow under a card, and the veil behind a sheet.
inline const QColor shadow{0, 0, 0, 60};
inline const QColor veil{0, 0, 0, 80};

inline constexpr const char* textFont = "Inter";
inline constexpr const char* iconFont = "Material Icons";

// Material Design icons by code point, in the numbering of the Material Icons font the system
// installs (the same icons go by other numbers in other builds of the font).
namespace Icon {
inline constexpr char16_t search = 0xE8B6;
inline constexpr char16_t calendar = 0xE935;
inline constexpr char16_t edit = 0xE3C9;
inline constexpr char16_t deleteBin = 0xE872;
inline constexpr char16_t back = 0xE5C4;
inline constexpr char16_t store = 0xE8D1;
inline constexpr char16_t web = 0xE051;
inline constexpr char16_t restore = 0xE8B3;
inline constexpr char16_t add = 0xE145;
inline constexpr char16_t close = 0xE5CD;
inline constexpr char16_t schedule = 0xE8B5;
inline constexpr char16_t cloudOff = 0xE2C1;
inline constexpr char16_t company = 0xE7EE;  // "domain"
inline constexpr char16_t accounts = 0xE7EF; // "group"
} // namespace Icon

QFont iconFontOfSize(int pixelSize);
QString glyph(char16_t codePoint);
// An icon drawn from the icon font.
QIcon icon(char16_t codePoint, const QColor& colour, int size = 24);

// The application's one style sheet.
QString styleSheet();
// Gives `widget` a look of the style sheet (its "look" property) and a tone ("primary", "danger").
void setLook(QWidget* widget, const char* look, const char* tone = nullptr);
} // namespace Theme

// Loads the fonts shipped inside the program; gives the families it added.
QStringList loadShippedFonts();
// The program's icon at every size it ships (16 to 512 pixels): each desktop takes the one it needs.
QIcon windowIcon();

// Fonts and the style sheet of the whole application.
void applyLook();
