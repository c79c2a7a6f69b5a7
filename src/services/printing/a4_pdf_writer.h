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
    // Qt's PDF writer rounds the sheet to whole points (A4 as 595 × 842, A5
    // as 420 × 595); this puts the size of `layout` back, to the hundredth of
    // a point, in a file written on that sheet. write() applies it already.
    static QByteArray exactSheet(QByteArray bytes, const QPageLayout &layout);

private:
    static QByteArray write(const QString &title, const QPageLayout &layout,
                            const std::function<void(QPagedPaintDevice &)> &render);
};

} // namespace erp
