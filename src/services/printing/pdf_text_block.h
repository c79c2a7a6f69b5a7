#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QTextLayout;

namespace erp {

// A piece of text laid out in a given width: wrapped at word boundaries (or
// anywhere for a word wider than the width), "\n" starting a new line. The
// same layout measures and draws, so what was measured is what prints.
class PdfTextBlock {
public:
    PdfTextBlock() = default;
    PdfTextBlock(const QString &text, const QFont &font, Qt::Alignment alignment = Qt::AlignLeft);

    const QString &text() const { return m_text; }
    // Width of the widest line when nothing wraps.
    qreal naturalWidth() const;
    qreal height(qreal width) const;
    // How many characters of the text fill whole lines within maxHeight at
    // this width, at least one line's worth, so a block taller than a page
    // can continue on the next one.
    qsizetype fittingLength(qreal width, qreal maxHeight) const;
    // Draws the text at the top of the rectangle, aligned within its width.
    void draw(QPainter &painter, const QRectF &rect) const;

private:
    qreal layOut(QTextLayout &layout, qreal width) const;

    QString m_text;
    QFont m_font;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace erp
