#pragma once

#include <QColor>
#include <QIconEngine>
#include <QString>

namespace erp {

// Paints one glyph of the icon font at whatever size a view asks for, so an
// icon stays sharp in a 16-pixel button and a 56-pixel title alike.
class MaterialIconEngine : public QIconEngine {
public:
    MaterialIconEngine(QString family, char32_t codepoint, QColor color);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override { return false; }

    // Draws `codepoint` of `family` centred in `rect`, its height the glyph size.
    static void drawGlyph(QPainter *painter, const QRectF &rect, const QString &family, char32_t codepoint,
                          const QColor &color);

private:
    QString m_family;
    char32_t m_codepoint;
    QColor m_color;
};

} // namespace erp
