#pragma once

#include "database/products/product_identity_store.h"
#include "database/schema/product_record_schema.h"
#include "database/sqlite/database.h"

namespace erp::test {

// Writes an alias row as a file from before the alias guards may hold it:
// with stock or serials on either product, or chained onto another alias.
// The guards that refuse such a row, and serials of aliased products after
// it, are dropped first, as they are missing from such a file until its next
// open; the immutability and stock guards stay.
inline void insertLegacyAlias(Database &db, qint64 source, qint64 canonical)
{
    db.transaction([&](Transaction &txn) {
        ProductRecordSchema::ensureIdentityAliases(txn);
        for (const char *trigger : {"product_alias_flat_insert", "product_alias_serial_guard",
                                    "product_alias_serial_insert", "product_alias_serial_update"})
            txn.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QString::fromLatin1(trigger)));
        txn.execute(QStringLiteral("INSERT INTO product_identity_aliases (source_product_id, canonical_product_id, "
                                   "reconciliation_key, identity_evidence_hash, created_at) VALUES (?, ?, ?, ?, ?)"),
                    {source, canonical, QStringLiteral("legacy"), QString(64, QLatin1Char('a')),
                     QStringLiteral("2026-04-01T10:00:00.000")});
    });
}

} // namespace erp::test
