// Under a dark desktop the program still draws with its own light colours,
// so no card shows the desktop's light text on its white background.
#include "pages/dashboard/dashboard_tile.h"
#include "support/root_fixture.h"
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include <cmath>

namespace erp::test {
namespace {

// WCAG relative luminance and contrast ratio.
double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

class DarkDesktopTest : public RootAppTest {
protected:
    void SetUp() override
    {
        desktop = QApplication::palette();
        // What a dark desktop hands every application: dark window, light text.
        QApplication::setPalette(QPalette(QColor(0x3c, 0x3c, 0x3c), QColor(0x2b, 0x2b, 0x2b)));
        ASSERT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 200);
        RootAppTest::SetUp();
    }
    void TearDown() override
    {
        RootAppTest::TearDown();
        QApplication::setPalette(desktop);
    }
    QPalette desktop;
};

TEST_F(DarkDesktopTest, TheDashboardsCardsKeepDarkTextOnTheirLightBackground)
{
    EXPECT_EQ(QApplication::palette(), ThemePalette::applicationPalette());
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    // A dashboard card as the overview builds it: a caption in its own
    // colour over a figure in the palette's text colour.
    DashboardTile card;
    auto *row = new QHBoxLayout(&card);
    auto *figure = new QLabel(QStringLiteral("₹12,450.00"), &card);
    row->addWidget(figure);
    card.resize(240, 80);
    card.show();
    QCoreApplication::processEvents();
    const QColor background = ThemePalette::color(ThemeColor::Surface);
    EXPECT_GE(contrast(figure->palette().color(figure->foregroundRole()), background), 4.5);
    EXPECT_GE(contrast(card.palette().color(QPalette::Text), card.palette().color(QPalette::Base)), 4.5);
    EXPECT_GE(contrast(card.palette().color(QPalette::ButtonText), card.palette().color(QPalette::Button)), 4.5);
}

} // namespace
} // namespace erp::test
