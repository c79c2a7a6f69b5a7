/*
 * Supplies the fixed reason list for a stock adjustment and reads its typed quantity, turning
 * unreadable text into 0, which canSave refuses.
 */
#include "models/products/stock_adjustment_input.h"

namespace erp {

QStringList StockAdjustmentInput::reasons()
{
    return {QStringLiteral("Damaged"),
            QStringLiteral("Missing"),
            QStringLiteral("Found Stock"),
            kDefaultReason,
            QStringLiteral("Opening Stock Correction"),
            QStringLiteral("Other")};
}

qint64 StockAdjustmentInput::quantity(const QString &text)
{
    QString trimmed = text.trimmed();
    // The typographic minus some keyboards give.
    if (trimmed.startsWith(QChar(0x2212)))
        trimmed.replace(0, 1, QLatin1Char('-'));
    bool ok = false;
    // Digits beyond the 64-bit range fail here too and read as 0.
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace erp
