#include "services/printing/pdf_glyph_batch.h"

#include "services/printing/pdf_fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace erp;

namespace {

QImage blank()
{
    QImage image(900, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

// Amounts, dates, invoice numbers, GSTINs and names are set from each character's
// glyph and advance instead of a text layout: every text must still come out
// glyph for glyph where a layout puts it, kerned pairs ("AV", "T.") and texts
// with other letters included, in a regular and a bold font.
TEST(PdfGlyphBatchTest, TextsDrawnFromTheBatchLookAsALayoutSetsThem)
{
    const QStringList texts = {
        QStringLiteral("Rs 12345.67"),    QStringLiteral("Rs 1,11,111.00"),    QStringLiteral("05-04-2026"),
        QStringLiteral("GST-000123"),     QStringLiteral("33AAAAA0000A1Z5"),   QStringLiteral("AVATAR T.W. LTD"),
        QStringLiteral("PUR/2026:7"),     QStringLiteral("Ravi Kumar & Sons"), QStringLiteral("11.11"),
        QStringLiteral("Rs 0.00"),        QStringLiteral("Office Traffic"),    QStringLiteral("Wave Ltd. (Yoga, Tea)"),
        QStringLiteral("Murugan Stores"), QStringLiteral("Dr. Ray's Lab")};
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        const QFont font = PdfFonts::font(16, bold);
        const qreal ascent = QFontMetricsF(font).ascent();
        PdfGlyphBatch batch;
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            QImage fromBatch = blank();
            {
                QPainter painter(&fromBatch);
                // Once with the others, once alone: both ways of adding.
                batch.add(1, font, texts, QList<QPointF>(texts.size(), QPointF(-2000, 0)));
                batch.add(1, font, text, QPointF(10, 10));
                batch.draw(painter);
            }
            QImage fromLayout = blank();
            {
                QPainter painter(&fromLayout);
                painter.setFont(font);
                painter.drawText(QPointF(10, 10 + ascent), text);
            }
            EXPECT_TRUE(fromBatch == fromLayout);
        }
    }
}
