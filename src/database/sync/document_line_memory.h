#pragma once

#include "utils/row.h"

#include <QString>

namespace erp {

class DownloadTableShape;
class Transaction;

// Proves, for a sale or purchase whose server snapshot left the local
// document as it is, which local line is which server line, and remembers
// the pairs so that returns and serials can name the server's line.
class DocumentLineMemory {
public:
    struct Snapshot {
        qint64 localDocumentId = 0;
        qint64 serverDocumentId = 0;
        Row data; // the server row, its lines as a list under the line table
        QString version;
        QString proof;
    };

    // Writes nothing unless every server line pairs with exactly one local
    // line; lines without server ids end it quietly (or fail, for a
    // historical purchase).
    static void rememberUnchanged(Transaction &txn, DownloadTableShape &shape, const QString &entity,
                                  const Snapshot &snapshot, bool allowHistoricalProducts = false);
};

} // namespace erp
