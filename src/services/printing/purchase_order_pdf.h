#pragma once

#include "utils/row.h"

#include <QByteArray>
#include <QString>

namespace erp {

class PrintDialogService;

// The printed purchase order: A4 portrait, 2 cm margins, the order's heading
// lines, one table of its items that continues over further pages, the grand
// total and a note that it is neither a tax invoice nor a receipt. No
// letterhead. Amounts print as stored ("1062.0"), after "INR ".
class PurchaseOrderPdf {
public:
    // `order` is the purchase_orders row, `items` its purchase_order_items
    // rows in entry order. Throws when the fonts are missing.
    static QByteArray build(const Row &order, const Rows &items);
    // The same document handed to the print dialog as "<number>.pdf"; no
    // file is written.
    static void print(const Row &order, const Rows &items, PrintDialogService &printDialog);

    // A stored amount in the shortest form that reads back to it, a whole
    // real with ".0" (1062 stored as a real reads "1062.0"); missing is "0".
    static QString storedNumber(const QVariant &value);
};

} // namespace erp
