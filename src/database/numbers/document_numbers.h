#pragma once

#include "database/sqlite/partial_index.h"
#include "models/numbers/document_series.h"
#include "models/returns/return_kind.h"

#include <QList>
#include <QString>

namespace erp {

class SqlReader;
class Transaction;

// Issues the number of every series from the series' rules
// (DocumentSeriesRules): one above the largest of the numbers in use it
// counts, its floor and its counter. A number is taken only inside the
// writer's transaction, so two saves never share one; a screen's preview is
// a peek that writes nothing and the save takes its own number.
class DocumentNumbers {
public:
    // The series' next number; sets the series' counter where it keeps one.
    // `scope` is a job card's service category or an E-Sevai bill's type
    // (counted apart per value); the other series ignore it. Throws
    // StateError when the sequence cannot grow, ArgumentError for a series
    // numbered from its row's id.
    static QString next(Transaction &txn, DocumentSeries series, const QString &scope = {});
    // A series whose counter records the highest number in use (PUR-) moves
    // it to `number` once the document carrying that issued number is
    // stored; the other series keep nothing to move.
    static void stored(Transaction &txn, DocumentSeries series, const QString &number);
    // The number next would give now; writes nothing.
    static QString peek(const SqlReader &db, DocumentSeries series, const QString &scope = {});

    // The number of a series numbered from its row's id (ASC-), for the
    // row of that id; ArgumentError for a counted series.
    static QString ofRow(DocumentSeries series, qint64 id);

    // N of a number the series counts that is its prefix and digits only,
    // else 0. Throws FormatError when the digits do not fit a whole number.
    static qint64 sequenceOf(DocumentSeries series, const QString &number);

    // "CN-", the credit note, for a sale return; "DN-", the debit note, for
    // a purchase return.
    static DocumentSeries forReturn(ReturnKind kind);
    // "CREF-RET-" for a sale return's refund, "SREF-RET-" for a purchase
    // return's: numbered from the note's id (ofRow).
    static DocumentSeries refundOfReturn(ReturnKind kind);

    // The SQL text of ofRow's number for the id in `idColumn`, for a repair
    // that numbers many rows in one statement.
    static QString ofRowSql(DocumentSeries series, const QString &idColumn);

    // The indexes the highest numbers are read through; the schema builds
    // them on the tables a file has, from this very text.
    static QList<PartialIndex> indexes();
};

} // namespace erp
