#pragma once

#include "db/ArticleQueries.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// A shop as the other side of a transfer names it.
struct TransferShop {
    QString id;
    QString name;
};

// The save key of one line of a transfer: the transfer's own key, the side ("sortie" in the giving
// shop, "entree" in the receiving one) and the other shop. A server keeps it with the line, so that
// every till reading the line knows it for a transfer's, and with which shop.
QString transferLineKey(const QString& transferKey, const char* side, const TransferShop& other);

// Line `line`'s mark when `key` (its save key) is a transfer line's: the other shop it names.
std::optional<TransferMark> transferMarkOfKey(std::int64_t line, std::string_view key);

// A server's column "transfert" of a line: its save key when it may be a transfer line's, else
// NULL (only those keys are read with the lines).
inline constexpr const char* kServerTransferKeyColumn =
    "CASE WHEN cle LIKE '%:sortie:%:%' OR cle LIKE '%:entree:%:%' THEN cle END AS transfert";
