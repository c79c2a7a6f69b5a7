#pragma once

#include "database/returns/return_post_request.h"
#include "database/sqlite/database.h"
#include "models/returns/return_kind.h"

#include <QHash>

#include <optional>

namespace erp {

// Sales and purchase return notes in integer paise: posting, the source bill
// a return is entered from, and the projections every reader of a bill's due
// takes instead of the bill row alone. Posting and source loading open their
// own transaction on the database; the reads run on whatever they are given,
// inside the caller's transaction when that is a Transaction.
class ReturnStore {
public:
    explicit ReturnStore(const SqlReader &db) : m_db(db) {}

    // Writes one note with its lines, stock, history and serial effects in one
    // BEGIN IMMEDIATE transaction and answers its id; a replay of a stored
    // request answers the stored id and writes nothing.
    static qint64 post(Database &db, const ReturnPostRequest &request);

    // The bill as the lists show it, its lines with what may still be
    // returned, and the due and refund limits of a new return
    // ("bill", "items", "outstanding_paise", "refundable_paise").
    static QVariantMap source(Database &db, ReturnKind kind, qint64 sourceId);

    // Posted notes of the kind (of one bill when given), by return_date, id.
    Rows notes(ReturnKind kind, std::optional<qint64> sourceId = std::nullopt) const;
    qint64 returnedPaise(ReturnKind kind, qint64 sourceId) const;
    // The grand total less posted returns, in rupees.
    double netTotal(ReturnKind kind, qint64 sourceId, const QVariant &grandTotal) const;
    // netTotal less the return credit applied to the bill, never below 0.
    double payableTotal(ReturnKind kind, qint64 sourceId, const QVariant &grandTotal) const;

    // Refuses, inside the caller's transaction, any change to a bill that has
    // a posted return or received return credit.
    static void assertSourceEditable(Transaction &txn, ReturnKind kind, qint64 sourceId);

    // Copies of the bill rows; bills with returns or credit get
    // returned_amount, net_total, return_credit_applied, _returns and a
    // balance_amount net of them (purchases also linked_paid_amount and
    // linked_balance_amount).
    Rows projectBills(ReturnKind kind, const Rows &bills) const;
    // Per bill id, the paise its posted notes returned (with the notes when
    // asked) and the return credit applied to it; bills with neither are
    // absent. Read for the listed ids, or for every bill of the kind when
    // they are many.
    struct BillReturns {
        QHash<qint64, qint64> returned;
        QHash<qint64, QVariantList> notes;
        QHash<qint64, qint64> credited;
    };
    BillReturns returnsOf(ReturnKind kind, const QList<qint64> &ids, bool withNotes) const;
    // One bill's figures net of `returned` and `credited` paise, as
    // projectBills puts them on its row: `paid` is the most of its recorded
    // and other paid amounts and its payments' sum.
    struct ProjectedFigures {
        double returned = 0.0;
        double net = 0.0;
        double credited = 0.0;
        double paid = 0.0;
        double balance = 0.0;
    };
    ProjectedFigures projectBill(ReturnKind kind, qint64 id, double grandTotal, double recordedPaid, double otherPaid,
                                 qint64 returned, qint64 credited) const;
    // Refunds of posted notes as derived payment rows (never stored).
    Rows refundPayments(ReturnKind kind) const;
    // Posted return lines with their note's fields, a server-confirmed cost
    // replacing the local one. `noteCondition`, when given, is the caller's
    // own SQL over the note's columns (`r.`), its values bound from `args`.
    Rows reportLines(const QString &noteCondition = {}, const QVariantList &args = {}) const;
    // The same lines with what the report tables show and sum: the figures'
    // columns below and the line's return_id, quantity and snapshot and the
    // note's source_number.
    // `costShare`, when given, is the caller's own SQL factor over the line
    // (`l.`) and its note (`r.`) that its cost_paise is taken at (rounded to
    // the paisa); NULL keeps the cost.
    Rows reportTableLines(const QString &noteCondition = {}, const QVariantList &args = {},
                          const QString &costShare = {}) const;
    // The same lines with only what the report figures sum: the note's kind,
    // branch, return_date and party_id, and the line's tax and total paise
    // and cost_paise (the server-confirmed cost where there is one).
    Rows reportLineFigures(const QString &noteCondition = {}, const QVariantList &args = {},
                           const QString &costShare = {}) const;

private:
    enum class LineColumns { whole, shown, figures };
    // reportLines(), reportTableLines() or reportLineFigures().
    Rows reportLinesOf(LineColumns columns, const QString &noteCondition, const QVariantList &args,
                       const QString &costShare = {}) const;
    // Posted notes (allocations) of the given bills, or of every bill of the kind.
    Rows postedNotesOf(ReturnKind kind, const std::optional<QVariantList> &sourceIds,
                       const QString &columns = QStringLiteral("*")) const;
    Rows allocationsOf(ReturnKind kind, const std::optional<QVariantList> &targetIds) const;

    const SqlReader &m_db;
};

} // namespace erp
