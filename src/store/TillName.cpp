#include "store/TillName.h"

#include "db/ShopHistory.h"
#include "store/PreferencesStore.h"

namespace TillName {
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
    writeAs(store->read(QString::fromLatin1(kKey)).value_or(QString()));
}

QCoro::Task<> set(QString name) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    auto writing = store->write(QString::fromLatin1(kKey), name.trimmed());
    co_await std::move(writing);
    writeAs(name);
}

QString current() {
    return ShopHistory::writer().till;
}
} // namespace TillName
