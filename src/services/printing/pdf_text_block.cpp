/*
 * Measures and draws wrapped text by building a fresh QTextLayout for each call and running it
 * through layOut(). Nothing is cached, so height() and draw() agree only when both are given the
 * same width.
 */
#include "services/printing/pdf_text_block.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace erp {

PdfTextBlock::PdfTextBlock(const QString &text, const QFont &font, Qt::Alignment alignment)
    : m_text(text), m_font(font), m_alignment(alignment)
{
    // QTextLayout breaks lines at the separator character, not at a newline. The swap is one for
    // one, so lengths still index the text as it was given.
    m_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

qreal PdfTextBlock::layOut(QTextLayout &layout, qreal width) const
{
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

qreal PdfTextBlock::naturalWidth() const
{
    QTextLayout layout(m_text, m_font);
    // A width this large leaves the separators as the only line breaks.
    layOut(layout, 1e6);
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return widest;
}

qreal PdfTextBlock::height(qreal width) const
{
    QTextLayout layout(m_text, m_font);
    return layOut(layout, std::max<qreal>(width, 1));
}

qsizetype PdfTextBlock::fittingLength(qreal width, qreal maxHeight) const
{
    QTextLayout layout(m_text, m_font);
    layOut(layout, std::max<qreal>(width, 1));
    qsizetype length = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The first line is exempt, so a caller cutting text page by page moves forward even when
        // maxHeight is too small.
        if (i > 0 && line.y() + line.height() > maxHeight)
            break;
        length = line.textStart() + line.textLength();
    }
    return length;
}

void PdfTextBlock::draw(QPainter &painter, const QRectF &rect) const
{
    QTextLayout layout(m_text, m_font);
    layOut(layout, std::max<qreal>(rect.width(), 1));
    layout.draw(&painter, rect.topLeft());
}

} // namespace erp
