#include "store/HistorySettings.h"

#include "db/ShopHistory.h"
#include "store/PreferencesStore.h"

namespace HistorySettings {
namespace {
void writeAs(const QString& name) {
    ShopHistory::Writer writer = ShopHistory::defaultWriter();
    if (!name.trimmed().isEmpty())
        writer.till = name.trimmed();
    ShopHistory::setWriter(writer);
}
} // namespace

QCoro::Task<> load() {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    writeAs(store->read(QString::fromLatin1(kTillNameKey)).value_or(QString()));
    bool read = false;
    const int months = store->read(QString::fromLatin1(kKeptMonthsKey)).value_or(QString()).toInt(&read);
    ShopHistory::setKeptMonths(read && months > 0 ? months : ShopHistory::kDefaultKeptMonths);
}

QCoro::Task<> setTillName(QString name) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    auto writing = store->write(QString::fromLatin1(kTillNameKey), name.trimmed());
    co_await std::move(writing);
    writeAs(name);
}

QCoro::Task<> setKeptMonths(int months) {
    months = std::max(1, months);
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    auto writing = store->write(QString::fromLatin1(kKeptMonthsKey), QString::number(months));
    co_await std::move(writing);
    ShopHistory::setKeptMonths(months);
}

QString tillName() {
    return ShopHistory::writer().till;
}

int keptMonths() {
    return ShopHistory::keptMonths();
}
} // namespace HistorySettings
