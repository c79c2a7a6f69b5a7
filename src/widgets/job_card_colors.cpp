/*
 * Looks up fixed colours for stored status and category texts by exact, case-sensitive comparison,
 * with grey for a text that has no entry. The named colours and tint() are independent of those
 * lookups, and no state is kept between calls.
 */
#include "widgets/job_card_colors.h"

namespace erp {

QColor JobCardColors::status(const QString &status)
{
    struct Entry {
        const char *status;
        // Written as 0xRRGGBB; fromRgb() ignores alpha and gives an opaque colour.
        QRgb rgb;
    };
    static constexpr Entry kTable[] = {
        {"New / Received", 0x2196F3},
        {"Site Visit", 0x009688},
        {"Work in Process", 0x009688},
        {"Waiting", 0xFF5722},
        {"Waiting for Customer Approval", 0xFF5722},
        {"Waiting for Parts", 0x9C27B0},
        {"Waiting for Warranty", 0x3F51B5},
        {"Out Source", 0xEF6C00},
        {"On Hold", 0xEF6C00},
        {"Completed", 0x388E3C},
        {"Invoiced", 0x1976D2},
        {"Cancelled", 0xF44336},
    };
    for (const Entry &entry : kTable) {
        if (status == QLatin1String(entry.status))
            return QColor::fromRgb(entry.rgb);
    }
    // Kept out of the table because its alpha of 222 would be lost in fromRgb().
    if (status == QLatin1String("Delivered"))
        return QColor(0, 0, 0, 222);
    return QColor::fromRgb(0x9E9E9E);
}

QColor JobCardColors::category(const QString &category)
{
    if (category == QLatin1String("CCTV"))
        return QColor::fromRgb(0x2196F3);
    if (category == QLatin1String("Computer & Laptop"))
        return QColor::fromRgb(0x673AB7);
    if (category == QLatin1String("Mobile"))
        return QColor::fromRgb(0xFF9800);
    if (category == QLatin1String("App & Web Development"))
        return QColor::fromRgb(0x4CAF50);
    return QColor::fromRgb(0x9E9E9E);
}

QColor JobCardColors::jobType()
{
    return QColor::fromRgb(0x3F51B5);
}

QColor JobCardColors::invoice()
{
    return QColor::fromRgb(0x1976D2);
}

QColor JobCardColors::workInProcess()
{
    return QColor::fromRgb(0x2196F3);
}

// Not the colour of the "Waiting" status, which status() answers with 0xFF5722.
QColor JobCardColors::waiting()
{
    return QColor::fromRgb(0xFF9800);
}

QColor JobCardColors::ready()
{
    return QColor::fromRgb(0x4CAF50);
}

QColor JobCardColors::delivery()
{
    return QColor::fromRgb(0x673AB7);
}

QColor JobCardColors::teal()
{
    return QColor::fromRgb(0x009688);
}

QColor JobCardColors::deepOrange()
{
    return QColor::fromRgb(0xFF5722);
}

QColor JobCardColors::lockBorder()
{
    return QColor::fromRgb(0xFF9800);
}

QColor JobCardColors::lockBackground()
{
    return QColor::fromRgb(0xFFF3E0);
}

QColor JobCardColors::tint(const QColor &color, int percent)
{
    // Percent belongs in 0 to 100: 0 gives white and 100 the colour itself. For example, channel
    // 33 at 12 percent gives 255 - 222 * 12 / 100 = 255 - 26 = 229, the division dropping the
    // fraction.
    const auto mix = [percent](int channel) { return 255 - (255 - channel) * percent / 100; };
    const QColor opaque = color.toRgb();
    // The source alpha is not used, so the "Delivered" colour tints as plain black.
    return QColor(mix(opaque.red()), mix(opaque.green()), mix(opaque.blue()));
}

} // namespace erp
