#pragma once

#include <QLocale>

// The language the window speaks: French, the program's own, unless the system asks for English.
enum class UiLanguage { French, English };

UiLanguage uiLanguageFor(const QLocale& system);

// Installs the texts of the chosen language (Qt's own and the program's) and the locale Qt's
// widgets use for dates, days and weeks. Called again, it replaces what the last call installed.
void installUiLanguage(UiLanguage language);
