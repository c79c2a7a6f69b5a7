#pragma once

#include "models/customers/customer.h"

#include <QList>
#include <QVariantMap>

namespace erp {

// What posting a bill or a quotation gives back to the screen.
struct CustomerDocumentResult {
    // The stored customer the document was written for.
    Customer customer;
    // The values written to the document row plus its new `id`; for a bill
    // also the payment columns set after the initial receipt.
    QVariantMap document;
    // The line rows as written (with the document id, without their own id);
    // a bill line that issued serials carries them under `serial_numbers`.
    QList<QVariantMap> lines;
    // Lines a job card save could not use, each with `product_name` and
    // `reason`.
    QList<QVariantMap> skippedLines;
};

} // namespace erp
