#pragma once

#include "database/sync/sync_rows.h"
#include "models/users/actor.h"

namespace erp::test {

// A signed-in user who merges or renames products.
inline Actor productActor(qint64 userId = 5)
{
    Actor actor;
    actor.userId = userId;
    actor.username = QStringLiteral("asha");
    return actor;
}

// A posted sale return of one unit of the product whose note has not synced.
inline void addUnsyncedReturnLine(Database &db, qint64 productId)
{
    QVariantMap note;
    note.insert(QStringLiteral("kind"), QStringLiteral("sale"));
    note.insert(QStringLiteral("settlement"), QStringLiteral("credit"));
    note.insert(QStringLiteral("total_paise"), 100);
    note.insert(QStringLiteral("due_reduction_paise"), 100);
    note.insert(QStringLiteral("credit_paise"), 0);
    note.insert(QStringLiteral("refund_paise"), 0);
    const qint64 noteId = insertFilled(db, QStringLiteral("document_returns"), note);
    insertFilled(db, QStringLiteral("document_return_lines"),
                 {{QStringLiteral("return_id"), noteId},
                  {QStringLiteral("product_id"), productId},
                  {QStringLiteral("quantity"), 1}});
}

} // namespace erp::test
