#include "db/TransferKey.h"

#include <QUrl>

#include <array>

namespace {
// The key's parts are apart by ':'; the shop's id and name are written so that they hold none.
QString keyPart(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString fromKeyPart(std::string_view part) {
    return QUrl::fromPercentEncoding(QByteArray(part.data(), static_cast<qsizetype>(part.size())));
}
} // namespace

QString transferLineKey(const QString& transferKey, const char* side, const TransferShop& other) {
    return transferKey + QLatin1Char(':') + QLatin1String(side) + QLatin1Char(':') + keyPart(other.id) +
           QLatin1Char(':') + keyPart(other.name);
}

std::optional<TransferMark> transferMarkOfKey(std::int64_t line, std::string_view key) {
    // "<the transfer's key>:<sortie|entree>:<the other shop's id>:<its name>"
    std::array<std::string_view, 4> parts;
    for (std::size_t part = 0; part + 1 < parts.size(); ++part) {
        const std::size_t colon = key.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        parts[part] = key.substr(0, colon);
        key.remove_prefix(colon + 1);
    }
    parts.back() = key;
    if (parts[0].empty() || (parts[1] != "sortie" && parts[1] != "entree") || parts[2].empty() ||
        key.find(':') != std::string_view::npos)
        return std::nullopt;
    return TransferMark{line, fromKeyPart(parts[3]), fromKeyPart(parts[2])};
}
