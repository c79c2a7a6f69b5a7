#pragma once

#include "utils/row.h"

#include <QByteArray>
#include <QString>

namespace erp {

class PrintDialogService;

// The printed return note of one posted sales or purchase return: an A4 PDF
// with the note's lines and its split into due reduction, credit and refund.
class ReturnNotePrintService {
public:
    // `returnRow` is the document_returns row (its `note_number` is the
    // credit or debit note number the note was posted with), `lines` its
    // document_return_lines rows in id order, `source` the bills or
    // purchase_bills row and `party` the customers or suppliers row (empty
    // when not found); the head office's branch prints as `headOfficeTown`
    // (no branch is named while it is blank). A row without a note number prints as a
    // return statement with its request key. Throws on a snapshot that is
    // not a JSON object and on a failure of the PDF writer.
    static QByteArray build(const QString &branchAddress, const QString &businessName, const QString &branchGstin,
                            const Rows &lines, const Row &returnRow, const Row &source, const Row &party,
                            const QString &headOfficeTown = QString());
    // The same note handed to the print dialog as the A4 job "Document".
    static void print(const QString &branchAddress, const QString &businessName, const QString &branchGstin,
                      const Rows &lines, const Row &returnRow, const Row &source, const Row &party,
                      PrintDialogService &printDialog, const QString &headOfficeTown = QString());
};

} // namespace erp
