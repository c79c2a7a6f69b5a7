#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

class QPagedPaintDevice;

namespace erp {

// The counter's A5 receipt of one E-Sevai / Xerox bill: a stored bill row (or
// a saved-bill map) and its lines. Lines that do not fit one page continue
// on further A5 pages.
class EsavaiReceipt {
public:
    static QByteArray pdf(const QVariantMap &bill, const QList<QVariantMap> &items);
    static void render(QPagedPaintDevice &device, const QVariantMap &bill, const QList<QVariantMap> &items);
    // The bill number and ".pdf"; "E-Sevai.pdf" for a bill without one.
    static QString jobName(const QVariantMap &bill);
};

} // namespace erp
