/*
 * Draws a font glyph as an icon at the size asked for. paint() and the pixmap calls end in
 * drawGlyph with the colour adjusted for the mode; pixmap() is scaledPixmap() at scale 1. The
 * icon's on/off state makes no difference to the picture.
 */
#include "widgets/material_icon_engine.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace erp {

namespace {

// Material's opacity for disabled content.
constexpr double kDisabledOpacity = 0.38;

QColor colorFor(QColor color, QIcon::Mode mode)
{
    // The colour's own alpha is scaled, not replaced: 1.0 becomes 0.38 and 0.5 becomes 0.19.
    if (mode == QIcon::Disabled)
        color.setAlphaF(color.alphaF() * kDisabledOpacity);
    return color;
}

} // namespace

MaterialIconEngine::MaterialIconEngine(QString family, char32_t codepoint, QColor color)
    : m_family(std::move(family)), m_codepoint(codepoint), m_color(color)
{}

void MaterialIconEngine::drawGlyph(QPainter *painter, const QRectF &rect, const QString &family, char32_t codepoint,
                                   const QColor &color)
{
    // The shorter side sets the glyph size, cut to whole pixels: a 24 by 16 rect gives 16.
    const int side = static_cast<int>(std::min(rect.width(), rect.height()));
    if (side <= 0)
        return;
    QFont font(family);
    font.setPixelSize(side);
    // Keeps Qt from taking the glyph from another font when this family lacks it.
    font.setStyleStrategy(QFont::NoFontMerging);
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font);
    painter->setPen(color);
    // The length of 1 is needed because a lone char32_t has no terminating zero.
    painter->drawText(rect, Qt::AlignCenter, QString::fromUcs4(&codepoint, 1));
    painter->restore();
}

void MaterialIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    drawGlyph(painter, rect, m_family, m_codepoint, colorFor(m_color, mode));
}

QPixmap MaterialIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap MaterialIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    if (size.isEmpty())
        return {};
    // `size` is taken as logical pixels: 24 by 24 at scale 2.0 gives a 48 by 48 pixmap, with the
    // glyph still laid out in a 24 by 24 rect.
    QPixmap result(size * scale);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    drawGlyph(&painter, QRectF(QPointF(0, 0), QSizeF(size)), m_family, m_codepoint, colorFor(m_color, mode));
    return result;
}

QIconEngine *MaterialIconEngine::clone() const
{
    return new MaterialIconEngine(m_family, m_codepoint, m_color);
}

QString MaterialIconEngine::key() const
{
    return QStringLiteral("MaterialIconEngine");
}

} // namespace erp
