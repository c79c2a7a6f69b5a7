/*
 * Tests how a QR matrix is sized, placed and painted, working from plain arithmetic up to finished
 * pixels. The first test fixes module size and offset, the second paints a real matrix and
 * compares the image with it using those same numbers, and the third checks when a new painter
 * calls for a repaint.
 */
#include "pages/settings/pairing_qr_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace erp {
namespace {

TEST(PairingQrPainterTest, ModulesLeaveAFourModuleQuietZoneAndCentreTheCode)
{
    struct Case {
        int modules;
        double side;
        int module;
        double offset;
    };
    // The module size is the side divided by the modules plus eight, rounded down: 300 / 33 gives
    // 9. The offset halves what the code leaves over: (300 - 25 * 9) / 2 = 37.5.
    const Case cases[] = {
        {25, 300, 9, 37.5}, {21, 300, 10, 45}, {45, 300, 5, 37.5}, {29, 300, 8, 34}, {25, 200, 6, 25}, {25, 33, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.modules);
        EXPECT_EQ(PairingQrPainter::moduleSize(c.modules, c.side), c.module);
        EXPECT_DOUBLE_EQ(PairingQrPainter::offset(c.modules, c.side), c.offset);
    }
}

TEST(PairingQrPainterTest, ThePaintedImageHoldsExactlyTheMatrix)
{
    // 20 bytes need version 2: 25 modules, 9 pixels each in 300, offset 37.5.
    auto matrix = std::make_shared<const QrMatrix>(QrMatrix::encode(QByteArrayLiteral("https://erp.example/q")));
    ASSERT_EQ(matrix->size(), 25);
    for (const QSize canvas : {QSize(300, 300), QSize(420, 300)}) {
        SCOPED_TRACE(canvas.width());
        QImage image(canvas, QImage::Format_ARGB32);
        // What was there before is replaced, not drawn over.
        image.fill(QColor(255, 0, 0, 128));
        {
            QPainter painter(&image);
            PairingQrPainter(matrix).paint(painter, QSizeF(canvas));
        }
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Pixels on a module's edge (x.5) may go either way; every
                // other pixel is black exactly inside a dark module.
                const double column = (x + 0.5 - 37.5) / 9.0;
                const double row = (y + 0.5 - 37.5) / 9.0;
                // A pixel centre on a boundary gives a whole number, and its neighbour is already
                // 1/9 = 0.11 away, so 0.06 skips one pixel per boundary.
                const bool edge =
                    std::abs(column - std::round(column)) < 0.06 || std::abs(row - std::round(row)) < 0.06;
                const bool inside = column >= 0 && row >= 0 && column < 25 && row < 25;
                const bool dark = inside && matrix->dark(int(row), int(column));
                if (pixel != QColor(Qt::black) && pixel != QColor(Qt::white))
                    ++wrong;
                else if (!edge && (pixel == QColor(Qt::black)) != dark)
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(image.pixelColor(36, 36), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(39, 39), QColor(Qt::black));
        // Column (264.5 - 37.5) / 9 = 25.2 is past the last module, while x = 260 gives 24.8,
        // inside the top right finder pattern.
        EXPECT_EQ(image.pixelColor(264, 40), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(260, 40), QColor(Qt::black));
    }
}

TEST(PairingQrPainterTest, OnlyAnotherMatrixObjectNeedsARepaint)
{
    auto one = std::make_shared<const QrMatrix>(QrMatrix::encode(QByteArrayLiteral("a")));
    auto same = std::make_shared<const QrMatrix>(QrMatrix::encode(QByteArrayLiteral("a")));
    // Equal content in a separate object still repaints, so identity decides.
    EXPECT_FALSE(PairingQrPainter(one).shouldRepaint(PairingQrPainter(one)));
    EXPECT_TRUE(PairingQrPainter(one).shouldRepaint(PairingQrPainter(same)));
}

} // namespace
} // namespace erp
