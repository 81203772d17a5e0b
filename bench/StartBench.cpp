// "start": the program started until its first frame.
#include "BenchSupport.h"

#include <nlohmann/json.hpp>

namespace bench {

namespace {
// The program started in `home` until it reports its first frame, `runs` times: the times in ms.
std::vector<double> startTimes(const QString& home, int runs) {
    std::vector<double> starts;
    for (int i = 0; i < runs; ++i) {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("BOUTIQUIER_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        app.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        app.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("boutiquier")), {});
        QByteArray output;
        while (!output.contains("first-frame") && app.waitForReadyRead(30000))
            output += app.readAllStandardOutput();
        if (!output.contains("first-frame"))
            throw std::runtime_error("the application did not report its first frame");
        starts.push_back(timer.nsecsElapsed() / 1e6);
        app.waitForFinished(10000);
    }
    if (starts.empty())
        throw std::runtime_error("no first-frame report");
    return starts;
}

// A home whose company record lists `count` shops kept in files (none made yet), the chooser shown.
void writeCompany(const QString& home, int count) {
    Entreprise company;
    for (int s = 0; s < count; ++s)
        company.boutiques.push_back(Boutique{QStringLiteral("boutique-%1").arg(s),
                                             QStringLiteral("Boutique %1").arg(s + 1),
                                             QStringLiteral("Lyon")});
    company.selectedBoutiqueId = QStringLiteral("0");
    const QString folder = Paths::join(home, QStringLiteral(".local/share/Boutiquier"));
    QDir().mkpath(folder);
    Json object = Json::object();
    object[std::string(PreferencesStore::kKeyPrefix) + "entreprise"] = company.toJsonText().toStdString();
    QFile file(Paths::join(folder, QString::fromLatin1(PreferencesStore::kFileName)));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(object.dump())) < 0)
        throw std::runtime_error("the company record could not be written");
}
} // namespace

// From an empty home, and from a home whose record lists 200 shops (a company that grew).
void measureStart(const QString& home, int runs) {
    const double empty = median(startTimes(home, runs));
    record("start_to_first_frame_ms", 0, empty, "ms");
    const QString grown = home + QStringLiteral("-200");
    writeCompany(grown, 200);
    const double many = median(startTimes(grown, runs));
    record("start_200_shops_to_first_frame_ms", 200, many, "ms");
    record("start_200_shops_ratio", 200, many / empty, "x");
}

} // namespace bench
