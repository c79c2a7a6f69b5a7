/*
 * Draws lines, dividers and table rows down a sheet, with m_top as the place where the next one
 * starts. Each drawing method first asks room() for its height, which may start a new page and
 * move m_top, and only then draws and advances it.
 */
#include "services/printing/pdf_line_page.h"

#include "utils/erp_error.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace erp {

PdfLinePage::PdfLinePage(QPagedPaintDevice &device, QPainter &painter, QSizeF sheet, qreal margin)
    : m_device(device), m_painter(painter), m_sheet(sheet), m_margin(margin), m_top(margin)
{
    // The smaller ratio keeps the whole sheet on the device: ratios of 2.0 and 2.1 give 2.0.
    m_scale = std::min(device.width() / sheet.width(), device.height() / sheet.height());
    m_painter.scale(m_scale, m_scale);
}

void PdfLinePage::line(const QString &text, const QFont &font)
{
    const qreal height = QFontMetricsF(font).height();
    room(height);
    m_painter.setFont(font);
    m_painter.drawText(QRectF(m_margin, m_top, m_sheet.width() - 2 * m_margin, height),
                       Qt::AlignLeft | Qt::AlignVCenter, text);
    m_top += height + 2;
}

void PdfLinePage::divider()
{
    room(6);
    m_painter.drawLine(QPointF(m_margin, m_top + 3), QPointF(m_sheet.width() - m_margin, m_top + 3));
    m_top += 6;
}

// Shares are fractions of the width between the margins: 0.25 of 500 is a cell of 125, with 119
// left for text after 3 of padding on each side. Cells without a share are not drawn.
void PdfLinePage::row(const QStringList &cells, const QList<qreal> &shares, const QFont &font)
{
    const qreal width = m_sheet.width() - 2 * m_margin;
    const qreal height = QFontMetricsF(font).height() + 6;
    room(height);
    m_painter.setFont(font);
    qreal left = m_margin;
    for (int i = 0; i < cells.size() && i < shares.size(); ++i) {
        const QRectF cell(left, m_top, width * shares.at(i), height);
        m_painter.drawRect(cell);
        m_painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | (i == 0 ? Qt::AlignLeft : Qt::AlignRight),
                           QFontMetricsF(font).elidedText(cells.at(i), Qt::ElideRight, cell.width() - 6));
        left += cell.width();
    }
    m_top += height;
}

void PdfLinePage::room(qreal height)
{
    if (m_top + height <= m_sheet.height() - m_margin)
        return;
    if (!m_device.newPage())
        throw GeneralError(QStringLiteral("Could not start a new page"));
    // Scaling starts from a reset transform, since scale() multiplies onto the one already set.
    m_painter.resetTransform();
    m_painter.scale(m_scale, m_scale);
    m_top = m_margin;
}

} // namespace erp
