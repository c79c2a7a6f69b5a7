#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

namespace erp {

// Places a quotation on A4 portrait pages (28 pt margins) and draws it: the
// business name and "QUOTATION", the quotation and customer details side by
// side, the line table broken between rows onto as many pages as it needs
// (its heading row repeated), the totals, the notes and the closing line.
// The same drawing goes to the PDF writer and to a printer.
class QuotationLayout {
public:
    static constexpr qreal kPageWidth = 595.28;
    static constexpr qreal kPageHeight = 841.89;
    static constexpr qreal kMargin = 28;
    static inline const QString kClosingLine =
        QStringLiteral("This quotation is subject to the above terms and conditions.");

    // Every text the quotation prints.
    struct Document {
        QString businessName;
        QString number;
        QString date;
        QString branch;
        QString branchPhone;
        QString branchAddress;
        QString customerName;
        QString customerMobile;
        QString customerGst;
        // The selling branch's GSTIN and "Karnataka (29)"; empty prints nothing.
        QString branchGstin;
        QString placeOfSupply;
        // Five columns without tax, seven with GST.
        QStringList columns;
        QList<QStringList> rows;
        // Label and money text, Grand Total last.
        QList<QPair<QString, QString>> totals;
        QString notes;
    };

    explicit QuotationLayout(Document document);

    // Draws every page; returns the number of pages. Throws GeneralError when
    // the device cannot be drawn on.
    int render(QPagedPaintDevice &device) const;

private:
    qreal details(QPainter *painter, qreal top) const;
    qreal totals(QPainter *painter, qreal top) const;
    qreal notes(QPainter *painter, qreal top) const;
    QList<qreal> columnWidths() const;
    qreal rowHeight(const QStringList &cells, bool heading) const;
    void drawRow(QPainter &painter, const QStringList &cells, bool heading, qreal top, qreal height) const;

    Document m_document;
};

} // namespace erp
