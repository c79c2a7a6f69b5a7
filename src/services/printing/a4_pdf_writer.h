#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QPageLayout;
class QPageSize;
class QPagedPaintDevice;

namespace erp {

// The bytes of a PDF drawn on A4 portrait pages without device margins, so a
// layout measured in points from the sheet's top left prints as measured.
class A4PdfWriter {
public:
    static QByteArray write(const QString &title, const std::function<void(QPagedPaintDevice &)> &render);
    // The same on pages of another size (an A5 counter receipt).
    static QByteArray write(const QString &title, const QPageSize &pageSize,
                            const std::function<void(QPagedPaintDevice &)> &render);
    // A4 turned to landscape (841.89 × 595.28 points), for wide reports.
    static QByteArray writeLandscape(const QString &title, const std::function<void(QPagedPaintDevice &)> &render);
    // Qt's PDF writer rounds the landscape A4 sheet to whole points; this
    // puts back the exact size in a file written on that sheet.
    static QByteArray exactLandscapeSheet(QByteArray bytes);

private:
    static QByteArray write(const QString &title, const QPageLayout &layout,
                            const std::function<void(QPagedPaintDevice &)> &render);
};

} // namespace erp
