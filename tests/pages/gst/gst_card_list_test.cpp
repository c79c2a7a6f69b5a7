#include "pages/gst/gst_card_list.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// A year's register is some 40,000 cards: the list makes a card only when it
// is measured or drawn, so opening it makes none and its first showing lays
// out a batch, not the whole list, on the window's thread. Each card still
// shows what its row holds.
TEST(GstCardListTest, CardsAreMadeFromTheirRowsOnlyAsTheyAreLaidOut)
{
    constexpr int kCards = 5000;
    int made = 0;
    const auto cardAt = [&made](int row) {
        ++made;
        return GstCard{QStringLiteral("GST-%1 • B2C").arg(row + 1),
                       {QStringLiteral("04-04-2026 • Ravi"), QStringLiteral("GSTIN: -")},
                       QStringLiteral("₹%1.00").arg(row),
                       {},
                       {}};
    };
    GstCardList list(kCards, cardAt);
    EXPECT_EQ(made, 0);
    list.resize(600, 700);
    list.show();
    QApplication::processEvents();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, kCards / 2);

    EXPECT_EQ(list.cardCount(), kCards);
    const GstCard last = list.card(kCards - 1);
    EXPECT_EQ(last.title, QStringLiteral("GST-5000 • B2C"));
    EXPECT_EQ(last.figure, QStringLiteral("₹4999.00"));
    EXPECT_EQ(list.model()->index(kCards - 1, 0).data(GstCardList::TitleRole).toString(), last.title);
    EXPECT_EQ(list.model()->index(2, 0).data(Qt::DisplayRole).toString(),
              QStringLiteral("GST-3 • B2C\n04-04-2026 • Ravi\nGSTIN: -\n₹2.00"));
    EXPECT_TRUE(list.card(kCards).title.isEmpty());
}

} // namespace
} // namespace erp::test
