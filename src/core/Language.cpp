#include "core/Language.h"

#include "core/LogLine.h"
#include "model/NumberStyle.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<QTranslator>>& installedTranslators() {
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

// Qt's own catalogues come from the system (Debian's package); a Windows installation carries
// them in "translations" beside the program.
bool loadQtCatalogue(QTranslator& translator, const QString& name) {
    if (translator.load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return true;
    return translator.load(name, QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
}

void install(std::unique_ptr<QTranslator> translator) {
    QCoreApplication::installTranslator(translator.get());
    installedTranslators().push_back(std::move(translator));
}
} // namespace

UiLanguage uiLanguageFor(const QLocale& system) {
    return system.language() == QLocale::English ? UiLanguage::English : UiLanguage::French;
}

void installUiLanguage(UiLanguage language) {
    for (auto& translator : installedTranslators())
        QCoreApplication::removeTranslator(translator.get());
    installedTranslators().clear();
    setNumberStyle(language == UiLanguage::English ? NumberStyle::English : NumberStyle::French);
    if (language == UiLanguage::English) {
        // The program's texts are written in French; English is a catalogue of its own. Qt
        // speaks English without one.
        auto own = std::make_unique<QTranslator>();
        if (own->load(QStringLiteral(":/i18n/boutiquier_en.qm")))
            install(std::move(own));
        else
            logLine(QStringLiteral("⚠️ Traduction anglaise introuvable : textes en français."));
        QLocale::setDefault(QLocale::system().language() == QLocale::English
                                ? QLocale::system()
                                : QLocale(QLocale::English, QLocale::UnitedStates));
        return;
    }
    // Qt's widgets, dialogs and print support are all in its "qtbase" catalogue.
    auto qt = std::make_unique<QTranslator>();
    if (loadQtCatalogue(*qt, QStringLiteral("qtbase_fr")))
        install(std::move(qt));
    else
        logLine(QStringLiteral("⚠️ Textes de Qt en français introuvables : qtbase_fr"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}
