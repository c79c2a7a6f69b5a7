#pragma once

#include "services/printing/invoice_document.h"

#include <QtGlobal>

class QPagedPaintDevice;
class QPainter;

namespace erp {

// Places an invoice on A4 portrait pages and draws it: letterhead and bill
// information on the first page, the item table flowing over as many pages as
// it needs with its heading row repeated on each, then totals, payment summary,
// amount in words, payment details and signature, each kept whole; the footer
// on every page. Everything is measured in points from the sheet's top left,
// so the PDF writer and a printer get the same pages.
class InvoiceLayout {
public:
    static constexpr qreal kPageWidth = 595.28;
    static constexpr qreal kPageHeight = 841.89;

    explicit InvoiceLayout(InvoiceDocument document);

    // Draws every page on the device, whose paint area must be the whole
    // sheet; the A4 page is scaled to fit another paper size. Returns the
    // number of pages. Throws GeneralError when the device cannot be drawn on.
    int render(QPagedPaintDevice &device) const;

private:
    // Each block draws when given a painter and only measures without one;
    // both return the block's height.
    qreal header(QPainter *painter, qreal top) const;
    qreal billInformation(QPainter *painter, qreal top) const;
    qreal totalsSummary(QPainter *painter, qreal top) const;
    qreal paymentSummary(QPainter *painter, qreal top) const;
    qreal amountInWords(QPainter *painter, qreal top) const;
    qreal paymentAndSignature(QPainter *painter, qreal top) const;

    QList<qreal> columnWidths() const;
    qreal rowHeight(const QStringList &cells, bool heading) const;
    void drawRow(QPainter &painter, const QStringList &cells, bool heading, qreal top, qreal height) const;

    InvoiceDocument m_document;
};

} // namespace erp
