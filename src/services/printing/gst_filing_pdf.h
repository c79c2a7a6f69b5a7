#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;

namespace erp {

struct GstFilingPapers;

// The filing assistant's PDF: the working summary and both registers on A4
// landscape pages, 22 points from every edge, in one flow that continues on
// further pages (tables split between rows, their header row repeated).
// Every page carries the business name and the filter label on top and
// "Page n of m" at the foot. Drawn with the document fonts, so Tamil names
// print; text sizes may be fractional (6.5 points).
class GstFilingPdf {
public:
    static constexpr double kPageWidth = 841.89;
    static constexpr double kPageHeight = 595.28;
    static constexpr double kMargin = 22;

    // "Rs " and two decimals, no grouping ("Rs 1250.50").
    static QString money(double value);

    // Lays the pages out; throws when the document fonts are missing.
    explicit GstFilingPdf(const GstFilingPapers &papers);

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // Draws every page on the device, scaled to its sheet.
    void render(QPagedPaintDevice &device) const;
    QByteArray pdf() const;

    // One piece of a laid-out page (public for the layout helpers).
    struct Piece {
        QRectF rect;
        QString text;
        double points = 0;
        bool bold = false;
        int flags = 0;
        bool border = false;
        bool shade = false;
        // The text's width when it fits on one line (drawn at a point,
        // without a text layout); below 0 when it wraps.
        double lineWidth = -1;
    };

private:
    QString m_title;
    QString m_filterLabel;
    QList<QList<Piece>> m_pages;
};

} // namespace erp

// A page holds hundreds of pieces: they move when its list grows, never copy.
Q_DECLARE_TYPEINFO(erp::GstFilingPdf::Piece, Q_RELOCATABLE_TYPE);
