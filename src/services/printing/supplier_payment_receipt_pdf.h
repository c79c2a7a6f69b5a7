#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

class QPagedPaintDevice;

namespace erp {

// The one-page A4 receipt of one supplier payment (a payment row or the map a
// save builds): the supplier box, the table of the payment's facts and the
// amount, and saving it under the receipt number in the user's Downloads
// folder (else Documents).
class SupplierPaymentReceiptPdf {
public:
    static QByteArray pdf(const QVariantMap &payment, const QVariantMap &supplier, const QString &purchaseNumber);
    static void render(QPagedPaintDevice &device, const QVariantMap &payment, const QVariantMap &supplier,
                       const QString &purchaseNumber);
    // The table's label and value rows, in order.
    static QList<QPair<QString, QString>> tableRows(const QVariantMap &payment, const QString &purchaseNumber);
    // The receipt number made safe as a file name, and ".pdf".
    static QString fileName(const QVariantMap &payment);

    struct Saved {
        QString path;
        QString fileName;
        // "Downloads" or "Documents".
        QString folderLabel;
    };
    // Writes the bytes in one step, replacing a file of that name; throws on
    // any failure and leaves no half-written file.
    static Saved save(const QVariantMap &payment, const QByteArray &pdf);
};

} // namespace erp
