/*
 * Turns a line's tracked units into box texts and the edited boxes back into units. Saving trims
 * the boxes, settles the all-blank and partly blank cases, then normalizes the texts, refuses
 * duplicates and matches what is left against the earlier entries.
 */
#include "models/purchases/purchase_serial_tracking.h"

#include "models/products/product_entry_rules.h"

#include <QSet>

#include <algorithm>

namespace erp {

namespace {

QString keyOf(const PurchaseSerialEntry &entry)
{
    // The same choice as the box shows: a blank serial number falls back to the barcode.
    const QString source = !entry.serialNumber.trimmed().isEmpty() ? entry.serialNumber : entry.barcode;
    // Stored text gets the same normalization as typed text, so the two can be compared directly
    // in save.
    return ProductEntryRules::normalizeBarcode(source);
}

} // namespace

QStringList PurchaseSerialTracking::boxTexts(const QList<PurchaseSerialEntry> &entries, qint64 quantity)
{
    QStringList texts;
    // The quantity sets the number of boxes: one entry at quantity 3 gives its text and two
    // blanks, and entries beyond the quantity are not shown.
    for (qint64 unit = 0; unit < quantity; ++unit) {
        if (unit >= entries.size()) {
            texts.append(QString());
            continue;
        }
        const PurchaseSerialEntry &entry = entries.at(unit);
        texts.append(!entry.serialNumber.trimmed().isEmpty() ? entry.serialNumber : entry.barcode);
    }
    return texts;
}

PurchaseSerialTracking::Result PurchaseSerialTracking::save(const QList<PurchaseSerialEntry> &previous,
                                                            const QStringList &boxes)
{
    QStringList texts;
    int filled = 0;
    for (const QString &box : boxes) {
        texts.append(box.trimmed());
        if (!texts.last().isEmpty())
            ++filled;
    }
    // This must precede the next check, or clearing the boxes to stop tracking would be refused as
    // incomplete.
    if (filled == 0)
        return {};
    if (filled != texts.size())
        return {QStringLiteral("If tracking is enabled, every quantity row needs a Serial / Barcode value."), {}};
    QSet<QString> seen;
    // The texts are changed in place, so duplicates are found on normalized text ("A 1" equals
    // "A1") and the matching below uses the same form.
    for (QString &text : texts) {
        text = ProductEntryRules::normalizeBarcode(text);
        if (seen.contains(text))
            return {QStringLiteral("Duplicate Serial / Barcode values are not allowed in the same purchase line."), {}};
        seen.insert(text);
    }
    Result result;
    // Entries follow the order of the boxes, so a value moved to another box takes its stored
    // entry with it.
    for (const QString &text : texts) {
        auto kept = std::find_if(previous.cbegin(), previous.cend(),
                                 [&text](const PurchaseSerialEntry &entry) { return keyOf(entry) == text; });
        result.entries.append(kept != previous.cend() ? *kept : PurchaseSerialEntry{text, text});
    }
    return result;
}

QString PurchaseSerialTracking::buttonText(const PurchaseLine &line)
{
    if (line.serialEntries.isEmpty())
        return QStringLiteral("Add");
    return QString::number(line.serialEntries.size()) + QLatin1Char('/') + QString::number(line.quantity());
}

} // namespace erp
