#include "services/printing/a4_pdf_writer.h"

#include "services/printing/pdf_fonts.h"

#include <QBuffer>
#include <QPdfWriter>

namespace erp {

QByteArray A4PdfWriter::write(const QString &title, const std::function<void(QPagedPaintDevice &)> &render)
{
    return write(title, QPageSize(QPageSize::A4), render);
}

QByteArray A4PdfWriter::write(const QString &title, const QPageSize &pageSize,
                              const std::function<void(QPagedPaintDevice &)> &render)
{
    return write(title, QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point),
                 render);
}

QByteArray A4PdfWriter::writeLandscape(const QString &title, const std::function<void(QPagedPaintDevice &)> &render)
{
    return write(
        title, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Point),
        render);
}

QByteArray A4PdfWriter::exactLandscapeSheet(QByteArray bytes)
{
    // The exact size has the same number of characters, so every offset of
    // the file's index stays true.
    bytes.replace(QByteArrayLiteral("/MediaBox [0 0 842.000000 595.000000]"),
                  QByteArrayLiteral("/MediaBox [0 0 841.890000 595.280000]"));
    return bytes;
}

QByteArray A4PdfWriter::write(const QString &title, const QPageLayout &layout,
                              const std::function<void(QPagedPaintDevice &)> &render)
{
    // Fonts first: a missing font file stops here, before a page is begun.
    PdfFonts::families();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(layout);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("BRIVANE ZURI ERP"));
        render(writer);
    }
    return bytes;
}

} // namespace erp
