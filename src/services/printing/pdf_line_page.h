#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

namespace erp {

// Lines and table rows drawn top to bottom on a sheet measured in points,
// starting a new page of the device when the next one would not fit above
// the bottom margin.
class PdfLinePage {
public:
    PdfLinePage(QPagedPaintDevice &device, QPainter &painter, QSizeF sheet, qreal margin);

    void line(const QString &text, const QFont &font);
    void gap(qreal points) { m_top += points; }
    void divider();
    // Cells in bordered columns of the given shares of the width; the first
    // left-aligned, the others right-aligned.
    void row(const QStringList &cells, const QList<qreal> &shares, const QFont &font);

private:
    void room(qreal height);

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    QSizeF m_sheet;
    qreal m_margin;
    qreal m_scale = 1.0;
    qreal m_top;
};

} // namespace erp
