/*
 * Maps CRM words to a fixed set of opaque colours. Statuses and temperatures are looked up by name
 * and answered through tile(), so a shade changed there changes everywhere it is used. tint()
 * turns any of them into a translucent fill.
 */
#include "widgets/crm_colors.h"

namespace erp {

QColor CrmColors::tile(Tile tile)
{
    switch (tile) {
    case Tile::Blue:
        return QColor::fromRgb(0x2196F3);
    case Tile::Indigo:
        return QColor::fromRgb(0x3F51B5);
    case Tile::Orange:
        return QColor::fromRgb(0xFF9800);
    case Tile::Purple:
        return QColor::fromRgb(0x9C27B0);
    case Tile::Green:
        return QColor::fromRgb(0x4CAF50);
    case Tile::Red:
        return QColor::fromRgb(0xF44336);
    case Tile::Teal:
        return QColor::fromRgb(0x009688);
    case Tile::DeepPurple:
        return QColor::fromRgb(0x673AB7);
    case Tile::DeepOrange:
        return QColor::fromRgb(0xFF5722);
    case Tile::Grey:
        // Grey shares the final return, which also gives a value outside the enum a colour.
        break;
    }
    return QColor::fromRgb(0x9E9E9E);
}

QColor CrmColors::status(const QString &status)
{
    // The match is exact and case-sensitive: "won" falls through to grey.
    if (status == QLatin1String("Won"))
        return tile(Tile::Green);
    if (status == QLatin1String("Lost"))
        return tile(Tile::Red);
    if (status == QLatin1String("Quotation Sent"))
        return tile(Tile::Purple);
    if (status == QLatin1String("Negotiation"))
        return tile(Tile::Orange);
    if (status == QLatin1String("Site Visit"))
        return tile(Tile::Blue);
    return tile(Tile::Grey);
}

QColor CrmColors::temperature(const QString &temperature)
{
    if (temperature == QLatin1String("HOT"))
        return tile(Tile::Red);
    if (temperature == QLatin1String("COLD"))
        return tile(Tile::Blue);
    return tile(Tile::Orange);
}

QColor CrmColors::tint(const QColor &color)
{
    QColor light = color;
    // Replaces any alpha the colour had; 36 of 255 is about 14% opaque, so the background shows
    // through.
    light.setAlpha(36);
    return light;
}

} // namespace erp
