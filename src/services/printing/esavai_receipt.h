#pragma once

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QVariantMap>

class QPagedPaintDevice;

namespace erp {

// The counter's A5 receipt of one E-Sevai / Xerox bill: a stored bill row (or
// a saved-bill map) and its lines. Lines that do not fit one page continue
// on further A5 pages. The counter's place heads it: `headOfficeTown`, the
// company profile's town (none when blank).
class EsavaiReceipt {
public:
    static QByteArray pdf(const QVariantMap &bill, const QList<QVariantMap> &items,
                          const QString &headOfficeTown = QString());
    static void render(QPagedPaintDevice &device, const QVariantMap &bill, const QList<QVariantMap> &items,
                       const QString &headOfficeTown = QString());
    // The bill number and ".pdf"; "E-Sevai.pdf" for a bill without one.
    static QString jobName(const QVariantMap &bill);
    // A5 portrait: the sheet the receipt is laid out on and printed on.
    static QPageLayout sheet();
};

} // namespace erp
