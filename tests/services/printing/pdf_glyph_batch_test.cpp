#include "services/printing/pdf_glyph_batch.h"

#include "pdf_probe.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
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

// A PDF page of `texts` in `font`, one under another from origins off the
// PDF writer's grid, drawn by `draw` on a painter scaled as the reports
// scale theirs.
QByteArray pdfOf(const std::function<void(QPainter &, const QPointF &, const QString &)> &draw,
                 const QStringList &texts)
{
    return A4PdfWriter::writeLandscape(QStringLiteral("Glyphs"), [&](QPagedPaintDevice &device) {
        QPainter painter(&device);
        painter.scale(device.width() / 841.89, device.width() / 841.89);
        painter.scale(0.5, 0.5);
        for (qsizetype i = 0; i < texts.size(); ++i)
            draw(painter, QPointF(40.37 + 13.1 * static_cast<qreal>(i), 30.71 + 41.3 * static_cast<qreal>(i)),
                 texts.at(i));
    });
}

} // namespace

// Amounts, dates, invoice numbers, GSTINs and names are set from each character's
// glyph and advance instead of a text layout: every text must still come out
// glyph for glyph where a layout puts it, kerned pairs ("AV", "T.") and texts
// with other letters included, in a regular and a bold font.
TEST(PdfGlyphBatchTest, TextsDrawnFromTheBatchLookAsALayoutSetsThem)
{
    const QStringList texts = {QStringLiteral("Rs 12345.67"),
                               QStringLiteral("Rs 1,11,111.00"),
                               QStringLiteral("05-04-2026"),
                               QStringLiteral("GST-000123"),
                               QStringLiteral("33AAAAA0000A1Z5"),
                               QStringLiteral("AVATAR T.W. LTD"),
                               QStringLiteral("PUR/2026:7"),
                               QStringLiteral("Ravi Kumar & Sons"),
                               QStringLiteral("11.11"),
                               QStringLiteral("Rs 0.00"),
                               QStringLiteral("Office Traffic"),
                               QStringLiteral("Wave Ltd. (Yoga, Tea)"),
                               QStringLiteral("Murugan Stores"),
                               QStringLiteral("Dr. Ray's Lab"),
                               QStringLiteral("GST-2026-00001"),
                               QStringLiteral("TATA AVENUE"),
                               QStringLiteral("Wyvern Tyres, Yelahanka")};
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

// A right-aligned cell is placed by its advance: where the batch sets a text
// from its characters' glyphs (kerned pairs such as "T-" and "AV" included),
// it must give the advance a font's metrics give, in both fonts and at the
// sizes the reports use; a text with other characters has none.
TEST(PdfGlyphBatchTest, PlainAdvancesAreTheFontMetricsAdvances)
{
    struct Case {
        QString text;
        bool plain;
    };
    const Case cases[] = {{QStringLiteral("Rs 1,23,456.78"), true},
                          {QStringLiteral("GST-2026-00001"), true},
                          {QStringLiteral("33ABCDE1234F1Z5"), true},
                          {QStringLiteral("AVATAR T.W. LTD"), true},
                          {QStringLiteral("Wave Ltd. (Yoga, Tea)"), true},
                          {QStringLiteral("PUR/2026:7"), true},
                          {QStringLiteral("Taxable"), true},
                          {QStringLiteral("Office"), false},
                          {QStringLiteral("₹987.60"), false},
                          {QStringLiteral("முருகன்"), false}};
    for (const int pixels : {12, 13, 16, 18}) {
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(std::to_string(pixels) + (bold ? " px bold" : " px"));
            const QFont font = PdfFonts::font(pixels, bold);
            PdfGlyphBatch batch;
            for (const Case &item : cases) {
                SCOPED_TRACE(item.text.toStdString());
                const std::optional<qreal> advance = batch.plainAdvance(pixels * 2 + (bold ? 1 : 0), font, item.text);
                ASSERT_EQ(advance.has_value(), item.plain);
                if (advance) {
                    EXPECT_EQ(*advance, QFontMetricsF(font).horizontalAdvance(item.text));
                }
            }
        }
    }
}

// On a PDF the batch draws its glyphs in a larger font on a painter scaled
// back: a reader must find every text, plain, kerned or laid out, in the
// font and the box where the painter's own text puts it, and the page must
// look the same.
TEST(PdfGlyphBatchTest, TextsInAPdfStandWhereThePaintersOwnTextStands)
{
    if (!test::PdfProbe::available())
        GTEST_SKIP() << "poppler-utils not installed";
    const QStringList texts = {QStringLiteral("Rs 1,11,111.00"),    QStringLiteral("05-04-2026"),
                               QStringLiteral("33AAAAA0000A1Z5"),   QStringLiteral("AVATAR T.W. LTD"),
                               QStringLiteral("Ravi Kumar & Sons"), QStringLiteral("Office Traffic"),
                               QStringLiteral("₹987.60"),           QStringLiteral("முருகன் Stores")};
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        const QFont font = PdfFonts::font(13, bold);
        const qreal ascent = QFontMetricsF(font).ascent();
        PdfGlyphBatch batch;
        const QByteArray fromBatch = pdfOf(
            [&](QPainter &painter, const QPointF &origin, const QString &text) {
                batch.add(1, font, text, origin);
                batch.draw(painter);
            },
            texts);
        const QByteArray fromPainter = pdfOf(
            [&](QPainter &painter, const QPointF &origin, const QString &text) {
                painter.setFont(font);
                painter.drawText(origin + QPointF(0, ascent), text);
            },
            texts);
        const QString batchPath = test::PdfProbe::save(fromBatch, QStringLiteral("batch.pdf"));
        const QString painterPath = test::PdfProbe::save(fromPainter, QStringLiteral("painter.pdf"));
        const QList<test::PdfProbe::Word> found = test::PdfProbe::words(batchPath, 1);
        const QList<test::PdfProbe::Word> wanted = test::PdfProbe::words(painterPath, 1);
        ASSERT_EQ(found.size(), wanted.size());
        ASSERT_GT(found.size(), texts.size());
        for (qsizetype i = 0; i < found.size(); ++i) {
            SCOPED_TRACE(wanted.at(i).text.toStdString());
            EXPECT_EQ(found.at(i).text, wanted.at(i).text);
            for (const auto &[at, want] : {std::pair{found.at(i).box.left(), wanted.at(i).box.left()},
                                           std::pair{found.at(i).box.top(), wanted.at(i).box.top()},
                                           std::pair{found.at(i).box.right(), wanted.at(i).box.right()},
                                           std::pair{found.at(i).box.bottom(), wanted.at(i).box.bottom()}})
                EXPECT_NEAR(at, want, 1e-4);
        }
        EXPECT_EQ(test::PdfProbe::fonts(batchPath), test::PdfProbe::fonts(painterPath));
        const QList<QImage> batchPages = test::PdfProbe::pages(batchPath, 300);
        const QList<QImage> painterPages = test::PdfProbe::pages(painterPath, 300);
        ASSERT_EQ(batchPages.size(), painterPages.size());
        for (qsizetype i = 0; i < batchPages.size(); ++i)
            EXPECT_TRUE(batchPages.at(i) == painterPages.at(i));
    }
}
