/*
 * Tests three small form widgets on their own, with no server or page stack: the tile for a chosen
 * record, the inline number field and the read-only view of a JSON record. Each is built directly,
 * given data, clicks or key presses, and then read back through the object names of its child
 * widgets.
 */
#include "pages/server/inline_number_field.h"
#include "pages/server/selected_record_tile.h"
#include "pages/server/server_record_values.h"

#include "support/find_child.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

const QString kLabel = QStringLiteral("Customer");
const QString kPlaceholder = QStringLiteral("Select server customer");

// An id reads the same whether it arrives as the number 7 or the string "8". A missing mobile and
// a null one both leave the separator with nothing after it, and a record without a name falls
// back to the label but still shows its id.
TEST(SelectedRecordTileTest, ShowsTheChosenRecordOrThePlaceholder)
{
    const struct {
        const char *name;
        std::optional<json> record;
        QString title;
        QString subtitle;
    } cases[] = {
        {"nothing chosen", std::nullopt, kLabel, kPlaceholder},
        {"name without mobile", json{{"id", 7}, {"name", "Ravi Stores"}}, QStringLiteral("Ravi Stores"),
         QStringLiteral("Server ID 7  •  ")},
        {"name and mobile", json{{"id", "8"}, {"name", "Anu"}, {"mobile", "9876543210"}}, QStringLiteral("Anu"),
         QStringLiteral("Server ID 8  •  9876543210")},
        {"no name", json{{"id", 9}, {"mobile", nullptr}}, kLabel, QStringLiteral("Server ID 9  •  ")},
    };
    for (const auto &c : cases) {
        SelectedRecordTile tile(kLabel, kPlaceholder);
        tile.setRecord(c.record);
        EXPECT_EQ(child<QLabel>(&tile, "selected-record-title")->text(), c.title) << c.name;
        EXPECT_EQ(child<QLabel>(&tile, "selected-record-subtitle")->text(), c.subtitle) << c.name;
    }
}

TEST(SelectedRecordTileTest, TapsReachTheActionOnlyWhileThereIsOne)
{
    SelectedRecordTile tile(kLabel, kPlaceholder);
    // Fixes the size so that the click at (200, 40) lands in the middle of the tile.
    tile.resize(400, 80);
    tile.show();
    int taps = 0;
    tile.setTapAction([&taps] { ++taps; });
    QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));
    EXPECT_EQ(taps, 1);
    // An empty action disables the tile, so the second click must leave the count at 1.
    tile.setTapAction({}); // the form is saving
    EXPECT_FALSE(tile.isEnabled());
    QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));
    EXPECT_EQ(taps, 1);
}

TEST(InlineNumberFieldTest, PassesEveryEditWholeAndParsesNothing)
{
    // Declared before the field because the callback holds a reference to it, so it outlives the
    // field.
    QStringList seen;
    InlineNumberField field(QStringLiteral("Qty"), QStringLiteral("1"), true, false,
                            [&seen](const QString &text) { seen.append(text); });
    field.show();
    auto *edit = child<QLineEdit>(&field, "inline-number-edit");
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLabel>(&field, "inline-number-label")->text(), QStringLiteral("Qty"));
    // Typing after the initial "1" reports the full text once per key, and the initial text itself
    // isn't reported. The "x" gets through because the input hints don't filter key presses.
    QTest::keyClicks(edit, QStringLiteral(".5x"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("1."), QStringLiteral("1.5"), QStringLiteral("1.5x")}));
    EXPECT_EQ(field.text(), QStringLiteral("1.5x"));
    EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhFormattedNumbersOnly);

    InlineNumberField whole(QStringLiteral("Count"), QString(), false, true, {});
    auto *wholeEdit = child<QLineEdit>(&whole, "inline-number-edit");
    EXPECT_FALSE(wholeEdit->isEnabled());
    EXPECT_TRUE(wholeEdit->inputMethodHints() & Qt::ImhDigitsOnly);
}

TEST(ServerRecordValuesTest, ShowsLinesInRecordOrderAndNestedListsAsCards)
{
    // The ordered JSON type keeps loan_name ahead of emi_amount; a key-sorted one would swap the
    // expected lines. The empty notes and the null closed_at produce no line.
    const json record = {{"loan_name", "Car loan"},
                         {"notes", ""},
                         {"closed_at", nullptr},
                         {"emi_amount", 1200},
                         {"payments", json::array({json{{"id", 1}, {"amount", "500.00"}}, json("skipped"),
                                                   json{{"id", 2}, {"amount", "700.00"}}})}};
    ServerRecordValues view(record);
    QStringList lines;
    // Lines inside the nested cards share this object name, so a recursive search would mix them
    // in.
    for (const QLabel *label :
         view.findChildren<QLabel *>(QStringLiteral("v9-record-line"), Qt::FindDirectChildrenOnly))
        lines.append(label->text());
    EXPECT_EQ(lines, QStringList({QStringLiteral("Loan Name: Car loan"), QStringLiteral("Emi Amount: 1200")}));
    EXPECT_EQ(child<QLabel>(&view, "v9-record-heading")->text(), QStringLiteral("Payments"));
    const QList<QFrame *> cards = view.findChildren<QFrame *>(QStringLiteral("v9-record-card"));
    // The array has three entries but the plain string gets no card. Stopping here also protects
    // the access to the second card below.
    ASSERT_EQ(cards.size(), 2);
    QStringList nested;
    for (const QLabel *label : cards.at(1)->findChildren<QLabel *>(QStringLiteral("v9-record-line")))
        nested.append(label->text());
    EXPECT_EQ(nested, QStringList({QStringLiteral("Id: 2"), QStringLiteral("Amount: 700.00")}));
}

} // namespace
} // namespace erp::test
