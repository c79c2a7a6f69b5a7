#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

// The manual links of the staged import: local customer or product id to the
// server record the user chose. An immutable value kept in one small JSON
// file in the per-user application folder; entries keep their order (those
// read from the file first, a new link last, a relinked id in place).
class LocalServerSyncOverrides {
public:
    using Links = QList<QPair<qint64, qint64>>;

    LocalServerSyncOverrides() = default;
    LocalServerSyncOverrides(Links customers, Links products);

    // The links of the file; none for a missing, unreadable or broken file.
    static LocalServerSyncOverrides load();
    // Writes "<file>.tmp", flushes it to disk and renames it over the file,
    // so a crash leaves the old or the new file whole. Failures pass on.
    void save() const;
    static void clearAll();

    LocalServerSyncOverrides withCustomerLink(qint64 localId, qint64 serverId) const;
    LocalServerSyncOverrides withProductLink(qint64 localId, qint64 serverId) const;

    const Links &customers() const { return m_customers; }
    const Links &products() const { return m_products; }
    std::optional<qint64> customerLink(qint64 localId) const { return find(m_customers, localId); }
    std::optional<qint64> productLink(qint64 localId) const { return find(m_products, localId); }

    // The compact file text.
    QByteArray encode() const;

    static QString _file();
    // An object of decimal local ids to positive server ids; every entry that
    // is not both a positive whole local id and a positive server id is dropped.
    static Links _decodeIds(const nlohmann::ordered_json &value);

private:
    static std::optional<qint64> find(const Links &links, qint64 localId);
    static Links with(Links links, qint64 localId, qint64 serverId);

    Links m_customers;
    Links m_products;
};

} // namespace erp
