/*
 * Gives the serial inventory tests a database file already bound to a server address, device and
 * users, with helpers to build a server page, apply it and read back what changed. SetUp and
 * freshFile both end in bind, which writes the binding and refills the product and device id that
 * the page builders and tests read. A test then arranges local rows, nests serial in snapshot in
 * page, calls applyPage and compares text taken before and after. None of the purchase, movement
 * and serial helpers sets the product's stock, so a test keeps that in step itself.
 */
#pragma once

#include "database/products/product_consolidation_store.h"
#include "database/sync/offline_document_item_store.h"
#include "database/sync/serial_inventory_store.h"
#include "database/sync/sync_record_reader.h"
#include "download_fixture.h"
#include "support/serial_inventory_rows.h"

#include <functional>
#include <string>

namespace erp::test {

// A file bound to one company server, device and pair of users, with a
// product the server knows as kServerProduct and builders for serial
// inventory pages.
class SerialInventoryFixture : public DownloadFixture {
protected:
    static constexpr qint64 kServerUser = 77;
    static constexpr qint64 kLocalUser = 3;
    static constexpr qint64 kServerProduct = 500;
    static inline const QString kAddress = QStringLiteral("https://erp.example");

public:
    // The sync identity of the fixture's file, for a child process too.
    static QString address() { return kAddress; }
    static qint64 localUser() { return kLocalUser; }
    static qint64 serverUser() { return kServerUser; }

protected:
    void SetUp() override
    {
        DownloadFixture::SetUp();
        bind();
    }

    // A new file of its own, bound like the first.
    void freshFile(const QString &name)
    {
        db.reset();
        db = openFresh(name);
        bind();
    }

    // Writes the binding into the single meta row, then reads the device id that file already has,
    // so what page() builds afterwards matches it. The product comes last and starts with stock 0
    // and no serials.
    void bind()
    {
        exec(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = ?, download_local_user = ? "
                            "WHERE id = 1"),
             {kAddress, kServerUser, kLocalUser});
        deviceId = text(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toStdString();
        product = provenProduct(kServerProduct, 0);
    }

    // A local product acknowledged by the server at version 'a'.
    qint64 provenProduct(qint64 serverId, qint64 stock, const QString &name = QStringLiteral("Camera"))
    {
        return syncedRow(QStringLiteral("product"), QStringLiteral("products"),
                         values({{"name", name}, {"stock", stock}}), serverId);
    }

    // Lays each entry of changes over the standard serial, so a test names just the fields it
    // cares about. A null in changes sets the field to null; leaving a field out takes an erase on
    // the result.
    static Json serial(qint64 id, const std::string &number, const Json &changes = Json::object(),
                       qint64 serverProduct = kServerProduct)
    {
        Json out = serialObject(id, number, serverProduct);
        for (const auto &[field, value] : changes.items())
            out[field] = value;
        return out;
    }

    // product_version is 'a', the version provenProduct acknowledges, so a snapshot fits the
    // product until a test moves that on. The stock is not counted from the serials: two available
    // with stock 2 agree, while three with stock 4 make a mismatch on purpose.
    static Json snapshot(const Json &serials, qint64 stock, qint64 serverProduct = kServerProduct, char version = 'd')
    {
        return Json{{"product_id", serverProduct},
                    {"product_version", hex('a')},
                    {"version", hex(version)},
                    {"proof", hex('e')},
                    {"stock", stock},
                    {"serials", serials}};
    }

    Json page(const Json &items, int protocol = 2) const
    {
        return Json{{"protocol", protocol},
                    {"entity", "serial-inventory"},
                    {"items", items},
                    {"next_id", 0},
                    {"upper_id", 10},
                    {"complete", true},
                    {"server_user_id", kServerUser},
                    {"device_id", deviceId}};
    }

    // The address may differ from the bound one to provoke a refusal. The two users are always the
    // fixture's, so a test that needs a mismatch there changes the stored ones by SQL.
    void applyPage(const Json &inventoryPage, const SerialInventoryStore::StillCurrent &stillCurrent = {},
                   const QString &address = kAddress)
    {
        SerialInventoryStore::apply(*db, inventoryPage, stillCurrent, address, kLocalUser, kServerUser);
    }

    // A local serial of the product with the fixture serial's values.
    qint64 localSerial(qint64 productId, const QString &number, QVariantMap changes = {})
    {
        QVariantMap row = values({{"product_id", productId},
                                  {"serial_number", number},
                                  {"purchase_date", QStringLiteral("2026-04-01")},
                                  {"warranty_months", 12},
                                  {"created_at", QStringLiteral("2026-04-01 10:00:00")}});
        // Overwrites the defaults by key, as with warranty_months 6 in place of 12.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            row.insert(it.key(), it.value());
        return insert(QStringLiteral("product_serials"), row);
    }

    Row serialRow(const QString &number) const
    {
        const Rows rows =
            db->rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE serial_number = ?"), {number});
        return rows.isEmpty() ? Row() : rows.first();
    }
    qint64 stockOf(qint64 productId) const
    {
        return number(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {productId});
    }
    QString productIssue(qint64 serverProduct = kServerProduct) const
    {
        return issue(QStringLiteral("product"), serverProduct);
    }
    // Everything the serial inventory may write.
    std::string state() const
    {
        return dump({QStringLiteral("products"), QStringLiteral("product_serials"),
                     QStringLiteral("serial_inventory_state"), QStringLiteral("serial_inventory_links")})
            .toStdString();
    }

    // The inventory rows alone, without the outbox and issue tables.
    std::string inventory() const
    {
        // A failing product gets an issue, so this text can be compared before and after without
        // deleting the issue first, as is done with state(). Ordering by the first column keeps
        // the text steady for the same rows.
        std::string out;
        for (const char *table : {"products", "product_serials", "serial_inventory_state", "serial_inventory_links"}) {
            for (const Row &row : db->rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table))))
                out += rowText(row);
        }
        return out;
    }
    static std::string rowText(const Row &row)
    {
        std::string out;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            out += (it.key() + QLatin1Char('=') + it.value().toString() + QLatin1Char(';')).toStdString();
        return out + "\n";
    }

    // A purchase of this installation that the server acknowledged, with its
    // lines of `productId` proven (server ids serverBill and serverBill*10+n).
    qint64 acknowledgedPurchase(qint64 productId, qint64 serverBill, const QList<double> &quantities,
                                QList<qint64> *lines = nullptr)
    {
        const qint64 bill = insertFilled(*db, QStringLiteral("purchase_bills"),
                                         values({{"purchase_number", QStringLiteral("PUR-%1").arg(serverBill)},
                                                 {"bill_status", QStringLiteral("ACTIVE")}}));
        QList<qint64> ids;
        for (double quantity : quantities) {
            ids.append(
                insertFilled(*db, QStringLiteral("purchase_items"),
                             values({{"purchase_bill_id", bill}, {"product_id", productId}, {"quantity", quantity}})));
        }
        acknowledge(QStringLiteral("purchase"), bill, serverBill);
        // The queue row gets proof 'b', and each line is remembered below with the same proof and
        // the bill's local and server ids, so the bill and its lines agree.
        exec(QStringLiteral("UPDATE offline_sync_queue SET download_proof = ?, download_historical = 0 "
                            "WHERE entity = 'purchase' AND local_id = ?"),
             {qhex('b'), bill});
        db->transaction([&](Transaction &txn) {
            for (qsizetype i = 0; i < ids.size(); ++i) {
                // Server line ids follow from the bill: those of bill 710 are 7101, 7102 and so
                // on. An eleventh line would get 7111, the first line of bill 711, so neighbouring
                // bills stay distinct up to ten lines.
                OfflineDocumentItemStore::remember(txn, QStringLiteral("purchase"), ids.at(i), serverBill * 10 + i + 1,
                                                   bill, serverBill, qhex('b'), qhex('a'));
            }
        });
        if (lines)
            *lines = ids;
        return bill;
    }

    // Returns the id of the history row, which is what movement_cursor is compared with. The stock
    // after is worked out, so before 2 and change -1 give 1. Every type other than PURCHASE refers
    // to a BILL, an adjustment included.
    qint64 movement(qint64 productId, const QString &type, qint64 referenceId, const QString &referenceNumber,
                    qint64 change, qint64 before)
    {
        return insert(QStringLiteral("stock_history"),
                      values({{"product_id", productId},
                              {"entry_type", type},
                              {"reference_type", type == QLatin1String("PURCHASE") ? QStringLiteral("PURCHASE_BILL")
                                                                                   : QStringLiteral("BILL")},
                              {"reference_id", referenceId},
                              {"reference_number", referenceNumber},
                              {"quantity_change", change},
                              {"stock_before", before},
                              {"stock_after", before + change},
                              {"entry_date", QStringLiteral("2026-05-01")}}));
    }

    std::string deviceId;
    qint64 product = 0;
};

} // namespace erp::test
