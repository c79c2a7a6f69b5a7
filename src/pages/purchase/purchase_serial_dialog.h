#pragma once

#include "models/purchases/purchase_line.h"

#include <QDialog>
#include <QList>

class QLineEdit;

namespace erp {

// "Serial / Barcode Tracking": one box per unit of a purchase line, typed or
// filled by a USB scanner (which types the code and Enter, moving on to the
// next box). Saving replaces the line's tracked units; CANCEL leaves them.
class PurchaseSerialDialog : public QDialog {
    Q_OBJECT

public:
    PurchaseSerialDialog(const QString &productName, qint64 quantity, const QList<PurchaseSerialEntry> &entries,
                         QWidget *parent);

    // The units after an accepted dialog (empty: the line is no longer tracked).
    QList<PurchaseSerialEntry> entries() const { return m_result; }
    // The "SAVE TRACKING" action.
    void saveTracking();

private:
    QList<PurchaseSerialEntry> m_previous;
    QList<PurchaseSerialEntry> m_result;
    QList<QLineEdit *> m_boxes;
};

} // namespace erp
