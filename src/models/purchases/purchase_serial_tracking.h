#pragma once

#include "models/purchases/purchase_line.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace erp {

// The serial / barcode boxes of one purchase line: one box per unit, and
// the rule that turns the typed boxes back into the line's tracked units.
class PurchaseSerialTracking {
public:
    // What the save of the boxes gives: a refusal, or the line's new units
    // (empty when every box was cleared: the line is no longer tracked).
    struct Result {
        QString problem;
        QList<PurchaseSerialEntry> entries;
    };

    // One text per unit: the unit's stored serial number, else its barcode;
    // empty for units not yet tracked.
    static QStringList boxTexts(const QList<PurchaseSerialEntry> &entries, qint64 quantity);
    // A unit whose text still matches an earlier entry keeps that entry as
    // stored (its own barcode included); any other text becomes both serial
    // number and barcode, with all whitespace removed.
    static Result save(const QList<PurchaseSerialEntry> &previous, const QStringList &boxes);
    // The tracking button's label: "<units>/<quantity>", or "Add".
    static QString buttonText(const PurchaseLine &line);
};

} // namespace erp
