/*
 * Produces a PDF in memory by handing a caller's drawing function a QPdfWriter set to a page
 * layout without margins. The public write() calls and writeLandscape() build that layout and end
 * in the private write(), which loads the fonts, runs the drawing function, lets the file close
 * and passes the bytes through exactSheet(). That last step edits the finished bytes, so it has to
 * come after the writer is gone.
 */
#include "services/printing/a4_pdf_writer.h"

#include "services/printing/pdf_fonts.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>

#include <cmath>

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

QByteArray A4PdfWriter::exactSheet(QByteArray bytes, const QPageLayout &layout)
{
    // The paper's millimetres give the exact points; the size Qt writes is
    // whole points. Both have as many characters, so every offset of the
    // file's index stays true.
    const auto hundredths = [](qreal millimetres) { return std::round(millimetres * 72.0 / 25.4 * 100.0) / 100.0; };
    const QSizeF millimetres = layout.pageSize().size(QPageSize::Millimeter);
    QSizeF exact(hundredths(millimetres.width()), hundredths(millimetres.height()));
    QSizeF rounded(layout.pageSize().sizePoints());
    // The page size is held upright, so both sizes turn together; landscape A4 is then sought as
    // 842 × 595 and written as 841.89 × 595.28.
    if (layout.orientation() == QPageLayout::Landscape) {
        exact.transpose();
        rounded.transpose();
    }
    const auto mediaBox = [](const QSizeF &size) {
        return QByteArrayLiteral("/MediaBox [0 0 ") + QByteArray::number(size.width(), 'f', 6) + ' ' +
               QByteArray::number(size.height(), 'f', 6) + ']';
    };
    const QByteArray written = mediaBox(rounded);
    const QByteArray wanted = mediaBox(exact);
    // For A4 the width 595.000000 becomes 595.280000, ten characters either way. A size whose text
    // would change length keeps what Qt wrote.
    if (written.size() == wanted.size())
        bytes.replace(written, wanted);
    return bytes;
}

QByteArray A4PdfWriter::write(const QString &title, const QPageLayout &layout,
                              const std::function<void(QPagedPaintDevice &)> &render)
{
    // Fonts first: a missing font file stops here, before a page is begun.
    PdfFonts::families();
    // The inner scope destroys the writer and then the buffer, so the PDF is complete in these
    // bytes before exactSheet() searches them.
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
    return exactSheet(bytes, layout);
}

} // namespace erp
