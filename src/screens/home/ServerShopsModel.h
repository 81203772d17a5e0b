#pragma once

#include "db/ServerDirectory.h"
#include "model/Boutique.h"

#include <QAbstractTableModel>
#include <QSet>

#include <optional>
#include <vector>

// The shops of one server a till's account may open, to join one: name, town, number of lines and
// the date of the newest line. Shops removed from the server are left out; those this till has
// already are shown, marked, and cannot be picked.
class ServerShopsModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Name, Town, Lines, NewestLine, ColumnCount };

    explicit ServerShopsModel(QObject* parent = nullptr);

    // The server's shops (read from `server`); `here`: the ids of the shops this till has.
    void setShops(const QString& server, const std::vector<ServerDirectory::Shop>& shops,
                  const QSet<QString>& here);
    void clear();

    // The record this till stores to join the shop of `row` (its id, name, town and the server's
    // connection string), or nothing for a row this till has already or out of range.
    std::optional<Boutique> joinable(int row) const;
    bool isHere(int row) const;
    int joinableCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    struct Row {
        ServerDirectory::Shop shop;
        bool here = false;
    };
    QString m_server;
    std::vector<Row> m_rows;
};
