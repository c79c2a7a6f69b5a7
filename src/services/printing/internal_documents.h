#pragma once

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QVariantMap>

class QPagedPaintDevice;

namespace erp {

// The side businesses' plain documents: a bill (an E-Sevai / Xerox bill with
// its lines, or a developer sale) on A5 pages, and an expense voucher on one
// A4 page. One text per line, numbers in their stored plain text.
class InternalDocuments {
public:
    static QStringList billLines(const QVariantMap &bill, const QList<QVariantMap> &items, bool developer);
    static QByteArray billPdf(const QVariantMap &bill, const QList<QVariantMap> &items, bool developer);
    static void renderBill(QPagedPaintDevice &device, const QVariantMap &bill, const QList<QVariantMap> &items,
                           bool developer);
    // "<number>.pdf".
    static QString billFileName(const QVariantMap &bill, bool developer);
    // A5 portrait: the sheet a bill is laid out on and printed on.
    static QPageLayout billSheet();

    static QStringList voucherLines(const QVariantMap &expense, bool developer);
    static QByteArray voucherPdf(const QVariantMap &expense, bool developer);
    static void renderVoucher(QPagedPaintDevice &device, const QVariantMap &expense, bool developer);
    // "Expense-<id>.pdf".
    static QString voucherFileName(const QVariantMap &expense);
};

} // namespace erp
