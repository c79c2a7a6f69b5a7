/*
 * Checks that icon names become glyphs of the icon font and are drawn in the requested colour and
 * size, and that unknown names fall back to text. Drawing is judged by counting pixels close to
 * the requested colour, so no reference images are needed. The fixture requires the font to be
 * installed and loaded before each test.
 */
#include "widgets/material_icons.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace erp {
namespace {

// Counts the pixels drawn in (about) this colour.
int pixelsOf(const QPixmap &pixmap, const QColor &color)
{
    // A fixed 32-bit format makes the pixel values comparable whatever format the pixmap uses.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only nearly opaque pixels count, with each channel at most 7 away: a red of 200
            // accepts 193 to 207. Faint pixels at smoothed edges are left out.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - color.red()) < 8 &&
                std::abs(pixel.green() - color.green()) < 8 && std::abs(pixel.blue() - color.blue()) < 8)
                ++count;
        }
    }
    return count;
}

class MaterialIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // scripts/install-deps.sh installs fonts-material-design-icons-iconfont.
        ASSERT_TRUE(QFile::exists(MaterialIcons::fontPath())) << "the icon font package is not installed";
        ASSERT_TRUE(MaterialIcons::isAvailable());
    }
};

TEST_F(MaterialIconsTest, NamesMapToGlyphsOfTheLoadedFont)
{
    EXPECT_FALSE(MaterialIcons::family().isEmpty());
    const QFontMetrics metrics{QFont(MaterialIcons::family())};
    for (const char *name : {"home", "dashboard", "receipt_long", "manage_accounts", "warning", "menu"}) {
        SCOPED_TRACE(name);
        const char32_t glyph = MaterialIcons::codepoint(QLatin1String(name));
        // Icon fonts keep their glyphs in Unicode's private use area, which starts at 0xe000, so a
        // lower value would be an ordinary character or the 0 given for an unknown name.
        EXPECT_GE(glyph, 0xe000u);
        EXPECT_TRUE(metrics.inFontUcs4(glyph));
    }
    EXPECT_EQ(MaterialIcons::codepoint(QStringLiteral("home")), 0xe88au);
    EXPECT_EQ(MaterialIcons::codepoint(QStringLiteral("no_such_icon")), 0u);
}

TEST_F(MaterialIconsTest, APixmapIsTheGlyphDrawnInTheColourAtTheSize)
{
    const QColor red(200, 30, 30);
    struct Case {
        int size;
        qreal ratio;
    };
    for (const Case &c : {Case{16, 1.0}, Case{48, 1.0}, Case{24, 2.0}}) {
        SCOPED_TRACE(c.size);
        const QPixmap pixmap = MaterialIcons::pixmap(QStringLiteral("home"), c.size, red, c.ratio);
        ASSERT_FALSE(pixmap.isNull());
        // The pixmap is measured in device pixels: size 24 at ratio 2.0 gives 48 by 48.
        EXPECT_EQ(pixmap.size(), QSize(c.size, c.size) * c.ratio);
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), c.ratio);
        // At 16 by 16 there are 256 pixels, so the count must be above 12 (256 / 20 in whole
        // numbers) and below 256.
        const int drawn = pixelsOf(pixmap, red);
        // A glyph, not an empty square and not a filled one.
        EXPECT_GT(drawn, pixmap.width() * pixmap.height() / 20);
        EXPECT_LT(drawn, pixmap.width() * pixmap.height());
    }
}

TEST_F(MaterialIconsTest, AnIconDrawsAtWhateverSizeItIsAskedFor)
{
    const QColor blue(30, 136, 229);
    const QIcon icon = MaterialIcons::icon(QStringLiteral("receipt_long"), blue);
    ASSERT_FALSE(icon.isNull());
    // One icon object serves all three sizes, and each pixmap must have exactly the size asked
    // for, with the glyph's colour in it.
    for (int size : {18, 22, 56}) {
        SCOPED_TRACE(size);
        const QPixmap pixmap = icon.pixmap(size, size);
        EXPECT_EQ(pixmap.size(), QSize(size, size));
        EXPECT_GT(pixelsOf(pixmap, blue), 0);
    }
    // Disabled icons are drawn faintly, never in the full colour.
    EXPECT_EQ(pixelsOf(icon.pixmap(QSize(32, 32), QIcon::Disabled), blue), 0);
}

TEST_F(MaterialIconsTest, AnUnknownNameGivesNothingAndTheWidgetsFallBackToText)
{
    EXPECT_TRUE(MaterialIcons::pixmap(QStringLiteral("no_such_icon"), 24, Qt::black).isNull());
    EXPECT_TRUE(MaterialIcons::icon(QStringLiteral("no_such_icon"), Qt::black).isNull());

    QWidget parent;
    // The label shows either the glyph or the fallback text, so a known name must leave the text
    // empty.
    QLabel *unknown = MaterialIcons::label(QStringLiteral("no_such_icon"), Qt::black, 20, QStringLiteral("!"), &parent);
    EXPECT_EQ(unknown->text(), QStringLiteral("!"));
    QLabel *known = MaterialIcons::label(QStringLiteral("warning"), Qt::black, 20, QStringLiteral("!"), &parent);
    EXPECT_TRUE(known->text().isEmpty());
    EXPECT_FALSE(known->pixmap().isNull());

    QPushButton button;
    // Buttons follow the same rule: the text is set when there is no icon, and stays empty when
    // there is one.
    MaterialIcons::setButtonIcon(&button, QStringLiteral("no_such_icon"), Qt::black, QStringLiteral("Menu"));
    EXPECT_EQ(button.text(), QStringLiteral("Menu"));
    EXPECT_TRUE(button.icon().isNull());
    QPushButton drawn;
    MaterialIcons::setButtonIcon(&drawn, QStringLiteral("menu"), Qt::black, QStringLiteral("Menu"));
    EXPECT_TRUE(drawn.text().isEmpty());
    EXPECT_FALSE(drawn.icon().isNull());
}

} // namespace
} // namespace erp
