#pragma once

#include "services/printing/a4_landscape_report.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QPagedPaintDevice;

namespace erp {

struct GstFilingPapers;

// The filing assistant's PDF: the working summary and both registers as one
// A4LandscapeReport, 22 points from every edge, in one flow that continues on
// further pages (tables split between rows, their header row repeated).
// Every page carries the business name and the filter label on top and
// "Page n of m" at the foot. Drawn with the document fonts, so Tamil names
// print; text sizes may be fractional (6.5 points).
class GstFilingPdf {
public:
    static constexpr double kMargin = 22;

    // Builds the document; throws when the document fonts are missing.
    explicit GstFilingPdf(const GstFilingPapers &papers);

    int pageCount() const;
    // Draws every page on the device, scaled to its sheet.
    void render(QPagedPaintDevice &device) const;
    QByteArray pdf() const;

private:
    A4LandscapeReport::Document m_document;
    // Known once the pages have been laid out.
    mutable std::optional<int> m_pages;
};

} // namespace erp
