/*
 * Inserts one return note row with a default for each column a test may not care about, and
 * returns what the insert gives back. Only the note itself is written, with no lines and no source
 * bill, and its source, party and actor ids are simply 1.
 */
#pragma once

#include "support/test_writes.h"

#include <QString>
#include <QVariantMap>

namespace erp::test {

// A return note written straight into document_returns, as the lists read
// it: a due reduction of 10.00 plus `creditPaise` of credit. `overrides`
// replaces any column (kind, branch, return_date, state, source_number...).
inline qint64 insertReturnNote(Database &db, const QString &requestKey, qint64 creditPaise,
                               const QVariantMap &overrides = {})
{
    // Amounts are in paise, and the total is the due reduction plus the credit: a creditPaise of
    // 500 gives a total of 1500, with 1000 off the due and no refund.
    QVariantMap note{{QStringLiteral("request_key"), requestKey},
                     {QStringLiteral("request_body"), QStringLiteral("{}")},
                     {QStringLiteral("kind"), QStringLiteral("sale")},
                     {QStringLiteral("source_id"), 1},
                     {QStringLiteral("source_number"), QStringLiteral("GST-1")},
                     {QStringLiteral("party_id"), 1},
                     {QStringLiteral("branch"), QStringLiteral("Head Office")},
                     {QStringLiteral("return_date"), QStringLiteral("2026-04-10T10:00:00.000")},
                     {QStringLiteral("financial_year"), QStringLiteral("2026-27")},
                     {QStringLiteral("reason"), QStringLiteral("Damaged")},
                     {QStringLiteral("actor_id"), 1},
                     {QStringLiteral("settlement"), QStringLiteral("credit")},
                     {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                     {QStringLiteral("reference"), QString()},
                     {QStringLiteral("total_paise"), 1000 + creditPaise},
                     {QStringLiteral("due_reduction_paise"), 1000},
                     {QStringLiteral("credit_paise"), creditPaise},
                     {QStringLiteral("refund_paise"), 0},
                     {QStringLiteral("state"), QStringLiteral("posted")}};
    // Overrides go in last, so they win over the defaults, and a key not listed above is added as
    // a further column. Amounts are not worked out again: a test that overrides credit_paise must
    // override total_paise too if the sums are to agree.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        note.insert(it.key(), it.value());
    return insert(db, QStringLiteral("document_returns"), note);
}

} // namespace erp::test
