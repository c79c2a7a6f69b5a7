#pragma once

#include "database/sqlite/transaction.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

// Stock held by job card part lines: every change goes to the product's stock
// owner with one "SERVICE" stock_history row referencing the card.
class ServiceJobCardStock {
public:
    struct CardRef {
        qint64 id = 0;
        QString number;
    };

    // How quotation lines become a card's labour and parts.
    struct LineCopy {
        QString now;
        QString fullNote;
        QString partialNote;
        // The quotation edit also carries HSN/GST on labour and a unit on parts.
        bool withTaxAndUnit = false;
    };

    // The serial pool of a stock owner as "?, ?" and its bound ids, for an
    // "product_id IN (...)" condition.
    struct SerialPool {
        QString marks;
        QVariantList ids;
    };
    static SerialPool serialPool(const SqlReader &db, qint64 owner);

    // Sets the owner's stock to before + change and writes its history row.
    static void moveStock(Transaction &txn, const CardRef &card, qint64 owner, qint64 stockBefore, qint64 change,
                          double unitCost, const QString &entryDate, const QString &notes);

    // Copies the lines (labour and parts, reserving what stock allows);
    // answers the lines that could not be used, each with `product_name` and
    // `reason`.
    static QList<QVariantMap> copyQuotationLines(Transaction &txn, const CardRef &card, const QList<QVariantMap> &lines,
                                                 const LineCopy &copy);

    // Gives every part's reservation back to stock (with `notes`) and sets the
    // reservations to 0. Answers the number of parts that returned stock.
    static int returnReservations(Transaction &txn, const CardRef &card, const QString &now, const QString &notes,
                                  bool moveStockBack);

    // Frees the serials that this card holds (only rows marked with its id),
    // limited to `labels` when given.
    static void freeCardSerials(Transaction &txn, qint64 jobCardId, qint64 productId, const QStringList &labels);
    static void freeAllCardSerials(Transaction &txn, qint64 jobCardId);
};

} // namespace erp
