/*
 * Tests a list that paints each data row as a card, following a description made of callbacks that
 * pick texts, colours and buttons out of the row. The fixture feeds it from a list in memory
 * through a reader taking offset and limit, so a test changes the rows or sets a failure text and
 * then calls reload() to see the effect. Clicks go to the view's viewport at places read back from
 * the laid-out cards, and a signal reports the row and the action. The last test uses the delegate
 * alone over an item model.
 */
#include "support/drawn_card.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "widgets/card_list.h"
#include "widgets/card_list_delegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <stdexcept>

#include <gtest/gtest.h>

namespace erp {
namespace {

// Action ids come back as the second argument of actionRequested, so they must differ from each
// other and from kOpen, which reports a click on the card itself.
constexpr int kCall = 1;
constexpr int kNote = 2;

// A missing column gives an empty string, the same as an empty one, and the description treats
// both as nothing to show.
QString key(const QVariantMap &row, const char *name)
{
    return row.value(QString::fromLatin1(name)).toString();
}

// A card of a name, an optional city line, a stock figure with "LOW" under
// it, a chip, an icon button only for rows with a mobile and a text button.
CardListDescription description()
{
    CardListDescription card;
    card.leading = CardListDescription::Leading::Initial;
    // The whole name is handed over and the card makes the letter from it: "asha" is drawn as "A".
    card.initial = [](const QVariantMap &row) { return key(row, "name"); };
    card.lines = {{[](const QVariantMap &row) { return key(row, "name"); }, {}, true},
                  {[](const QVariantMap &row) { return key(row, "city"); }}};
    card.side = CardListDescription::Figure{QStringLiteral("Stock"),
                                            [](const QVariantMap &row) { return key(row, "stock"); },
                                            {},
                                            [](const QVariantMap &row) {
                                                // With the fixture's rows, a stock of 2 gives LOW,
                                                // while 7 and 12 give an empty string and so no text
                                                // under the figure.
                                                return row.value(QStringLiteral("stock")).toInt() < 5
                                                           ? QStringLiteral("LOW")
                                                           : QString();
                                            }};
    card.chips = {{[](const QVariantMap &row) { return key(row, "type"); },
                   [](const QVariantMap &) { return QColor(Qt::darkGreen); }}};
    // The call button has an empty caption, so it adds nothing to a card's texts, and its last
    // callback hides it for rows without a mobile. The note button sets no such callback and
    // stands on each card.
    card.actions = {{kCall,
                     QStringLiteral("call"),
                     {},
                     QStringLiteral("Call customer"),
                     {},
                     [](const QVariantMap &row) { return !key(row, "mobile").isEmpty(); }},
                    {kNote, QStringLiteral("note_add"), QStringLiteral("Note"), QStringLiteral("Add a note")}};
    // Applies where the pointer is on the card but not on one of its buttons, which answer with
    // their own tips.
    card.toolTip = [](const QVariantMap &row) { return QStringLiteral("Open ") + key(row, "name"); };
    return card;
}

QVariantMap row(const char *name, const char *city, int stock, const char *mobile)
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("city"), QString::fromUtf8(city)},
            {QStringLiteral("stock"), stock},
            {QStringLiteral("type"), QStringLiteral("Regular")},
            {QStringLiteral("mobile"), QString::fromUtf8(mobile)}};
}

class CardListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each row has its purpose: the first is complete, the second has no city, no mobile and a
        // low stock, and the third has a name too long for the card. Tests refer to them by
        // position, so their order matters.
        rows = {row("asha", "Madurai", 12, "9876543210"), row("Bala", "", 2, ""),
                row("Chitra Stores and Electricals of the Long Street by the Temple", "Salem", 7, "9000000001")};
        auto *layout = new QVBoxLayout(&page);
        cards = new CardList(
            description(), {QStringLiteral("name"), QStringLiteral("Customer")},
            [this](int offset, int limit) {
                // The thrown text ends up after "Could not load customers: " in the list's error
                // line. Both members are read at call time, so a change takes effect with the next
                // reload().
                if (!failure.isEmpty())
                    throw std::runtime_error(failure.toStdString());
                // mid() stops at the end of the list: a limit above what is left returns the
                // shorter rest, and an offset past the end returns nothing.
                return rows.mid(offset, limit);
            },
            50, QStringLiteral("customers"), QStringLiteral("cards"), &page);
        cards->setEmptyText(QStringLiteral("No customers yet."));
        layout->addWidget(cards);
        // The width is part of what is tested, since the third row's name must not fit into its
        // card.
        page.resize(420, 600);
        page.show();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // shown page and a settled layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        cards->reload();
        view = test::child<QListView>(&page, QStringLiteral("cards"));
        // The cards' places are read and clicked in every case.
        ASSERT_TRUE(test::layoutSettled(view));
    }

    // Given in viewport coordinates, which is what the simulated clicks and the help event expect.
    QRect cell(int at) const { return view->visualRect(view->model()->index(at, 0)); }

    // Sends the help event straight to the viewport, so no hover delay has to pass. An empty
    // result means that no tip was showing.
    QString toolTipAt(const QPoint &at)
    {
        QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &hover);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }

    QWidget page;
    QList<QVariantMap> rows;
    QString failure;
    // The page is the parent of the list and deletes it, so this pointer and the view found inside
    // it are not owned here.
    CardList *cards = nullptr;
    QListView *view = nullptr;
};

// What each card shows comes from its row: empty lines and hidden buttons
// are left out, and a long name is cut to the card.
TEST_F(CardListTest, CardsShowTheirRowsTexts)
{
    ASSERT_EQ(cards->state(), LoadState::State::Content);
    // Each row's index reads as its named column (what a search of the list finds).
    EXPECT_EQ(view->model()->index(1, 0).data().toString(), QStringLiteral("Bala"));
    // The texts come in a fixed order: letter, figure label, figure, the note under it, lines,
    // chip, button captions. A stock of 12 leaves out LOW here, while the next card has LOW but no
    // city.
    EXPECT_EQ(cards->cardTexts(0),
              (QStringList{QStringLiteral("A"), QStringLiteral("Stock"), QStringLiteral("12"), QStringLiteral("asha"),
                           QStringLiteral("Madurai"), QStringLiteral("Regular"), QStringLiteral("Note")}));
    EXPECT_EQ(cards->cardTexts(1),
              (QStringList{QStringLiteral("B"), QStringLiteral("Stock"), QStringLiteral("2"), QStringLiteral("LOW"),
                           QStringLiteral("Bala"), QStringLiteral("Regular"), QStringLiteral("Note")}));
    // A stock of 7 adds no LOW, so the name follows "C", "Stock" and "7" at index 3. With fewer
    // texts value() returns an empty string, and the checks below fail without an invalid access.
    const QString longName = cards->cardTexts(2).value(3);
    EXPECT_TRUE(longName.startsWith(QStringLiteral("Chitra Stores"))) << longName.toStdString();
    // 0x2026 is the ellipsis character that ends a cut text.
    EXPECT_TRUE(longName.endsWith(QChar(0x2026))) << longName.toStdString();

    // Bala has no mobile, so the hidden button must have a null rectangle and not an empty place
    // that could still be clicked.
    EXPECT_TRUE(cards->actionRect(1, kCall).isNull());
    EXPECT_TRUE(cell(0).contains(cards->actionRect(0, kCall)));
    EXPECT_TRUE(cell(1).contains(cards->actionRect(1, kNote)));
}

// The arrows move between the cards and Enter opens the current one.
TEST_F(CardListTest, ArrowsMoveAndEnterOpens)
{
    QSignalSpy asked(cards, &CardList::actionRequested);
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    // Starting at card 0, the keys lead to 1, 2 and back to 1, so Return must report row 1.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(asked.at(0).at(1).toInt(), CardListDescription::kOpen);
    QTest::keyClick(view, Qt::Key_Down);
    // Key_Enter is the keypad's key and distinct from Key_Return, so both are tried.
    QTest::keyClick(view, Qt::Key_Enter);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(1).at(0).toInt(), 2);
}

// A click asks for the button under it, or opens the card; the pointer names
// the buttons and the card.
TEST_F(CardListTest, ClicksAndTooltipsFindTheButtonUnderThePointer)
{
    QSignalSpy asked(cards, &CardList::actionRequested);
    const QRect call = cards->actionRect(0, kCall);
    const QRect note = cards->actionRect(1, kNote);
    // The third point lies a quarter of the card's width left of its centre, away from the
    // buttons. The fourth is the first one moved down by the distance between two cards.
    const QPoint where[] = {call.center(), note.center(), cell(0).center() - QPoint(cell(0).width() / 4, 0),
                            // Where row 0 has its call button, row 2 has its own; row 1 has none.
                            call.center() + QPoint(0, cell(1).top() - cell(0).top())};
    const int wanted[][2] = {{0, kCall}, {1, kNote}, {0, CardListDescription::kOpen}, {1, CardListDescription::kOpen}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        asked.clear();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, where[i]);
        // wait() reports only a signal that arrives after it has started. A click answered at once
        // makes it time out, and the size check then accepts the signal already recorded.
        ASSERT_TRUE(asked.wait(1000) || asked.size() == 1);
        EXPECT_EQ(asked.at(0).at(0).toInt(), wanted[i][0]);
        EXPECT_EQ(asked.at(0).at(1).toInt(), wanted[i][1]);
    }

    EXPECT_EQ(toolTipAt(call.center()), QStringLiteral("Call customer"));
    EXPECT_EQ(toolTipAt(note.center()), QStringLiteral("Add a note"));
    EXPECT_EQ(toolTipAt(cell(1).center() - QPoint(cell(1).width() / 4, 0)), QStringLiteral("Open Bala"));
}

// No rows show the empty text; a failed read shows the failure with TRY
// AGAIN, and the next read that works shows the cards again.
TEST_F(CardListTest, EmptyAndFailedReadsShowTheirStates)
{
    const QList<QVariantMap> kept = rows;
    rows.clear();
    cards->reload();
    EXPECT_EQ(cards->state(), LoadState::State::Empty);
    EXPECT_TRUE(test::child<QLabel>(&page, QStringLiteral("load-state-empty"))->isVisible());
    EXPECT_EQ(test::child<QLabel>(&page, QStringLiteral("load-state-empty"))->text(),
              QStringLiteral("No customers yet."));

    failure = QStringLiteral("Bad state: disk I/O error");
    cards->reload();
    EXPECT_EQ(cards->state(), LoadState::State::Error);
    EXPECT_EQ(cards->errorText(), QStringLiteral("Could not load customers: Bad state: disk I/O error"));
    // The failure text is still set at this click, so a read started by it would fail again. The
    // cards return only after the text is cleared and reload() is called below.
    QSignalSpy retried(cards, &LoadState::retryRequested);
    QTest::mouseClick(test::child<QPushButton>(&page, QStringLiteral("load-state-retry")), Qt::LeftButton);
    EXPECT_EQ(retried.size(), 1);

    failure.clear();
    rows = kept;
    cards->reload();
    EXPECT_EQ(cards->state(), LoadState::State::Content);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->model()->rowCount(), 3);
}

// A list over a model of its own roles: the reader gives each card its
// values, the letter stands as the row has it, the badges stand from the
// right in their order and ask for their actions, and a footer row read as
// empty draws no card and asks for nothing.
TEST(CardListReaderTest, CardsReadTheirRolesAndAFooterRowIsNoCard)
{
    // The values sit in roles of the test's own, so the delegate can reach them only through the
    // row callback.
    constexpr int kTitle = Qt::UserRole + 7;
    constexpr int kMark = Qt::UserRole + 8;
    constexpr int kStatus = 3;
    constexpr int kTemperature = 4;
    CardListDescription card;
    card.leading = CardListDescription::Leading::Letter;
    // field() makes a callback that reads the named column. With Leading::Letter the text is drawn
    // unchanged, so "c" stays in lower case, unlike the fixture's Initial.
    card.initial = CardListDescription::field(QStringLiteral("mark"));
    card.lines = {{CardListDescription::field(QStringLiteral("title"))}};
    const auto green = [](const QVariantMap &) { return QColor(Qt::darkGreen); };
    // The second badge joins the row's mark "c" with "old" into "cold", which shows that badge
    // texts are made from the row that the callback below returns.
    card.badges = {
        {[](const QVariantMap &) { return QStringLiteral("New"); }, green, kStatus},
        {[](const QVariantMap &row) { return key(row, "mark") + QStringLiteral("old"); }, green, kTemperature, true}};
    card.row = [](const QModelIndex &index) {
        QVariantMap row;
        // The footer item has no title role, so its map stays empty, and an empty map is what
        // marks a row as no card.
        if (index.data(kTitle).isValid())
            row = {{QStringLiteral("title"), index.data(kTitle)}, {QStringLiteral("mark"), index.data(kMark)}};
        return row;
    };
    QStandardItemModel model;
    for (const char *title : {"Ravi", "Asha"}) {
        auto *item = new QStandardItem;
        item->setData(QString::fromLatin1(title), kTitle);
        item->setData(QStringLiteral("c"), kMark);
        model.appendRow(item);
    }
    model.appendRow(new QStandardItem(QStringLiteral("Load more")));
    QListView view;
    // A view does not take ownership of its delegate, so the parent given here is what deletes it.
    auto *cards = new CardListDelegate(card, &view);
    view.setItemDelegate(cards);
    view.setModel(&model);
    view.resize(420, 400);
    view.show();
    ASSERT_TRUE(test::layoutSettled(&view));

    const test::DrawnCard first(&view, 0);
    EXPECT_EQ(first.texts(), (QStringList{QStringLiteral("c"), QStringLiteral("Ravi"), QStringLiteral("New"),
                                          QStringLiteral("cold")}));
    const QRect status = first.actionRect(kStatus);
    const QRect temperature = first.actionRect(kTemperature);
    ASSERT_FALSE(status.isNull());
    ASSERT_FALSE(temperature.isNull());
    EXPECT_GT(status.left(), temperature.right()) << "the first badge stands rightmost";
    EXPECT_TRUE(cards->rowOf(model.index(2, 0)).isEmpty());
    EXPECT_GT(view.visualRect(model.index(2, 0)).height(), 0) << "the footer keeps room for its button";

    QSignalSpy asked(cards, &CardListDelegate::actionRequested);
    const QRect second = view.visualRect(model.index(1, 0));
    // The points are the two badges of card 0 and a plain part of card 1, so the first two must
    // report their own ids and the last must open its card.
    const QPoint where[] = {status.center(), temperature.center(), second.center() - QPoint(second.width() / 4, 0)};
    const int wanted[][2] = {{0, kStatus}, {0, kTemperature}, {1, CardListDescription::kOpen}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        asked.clear();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, where[i]);
        ASSERT_TRUE(asked.wait(1000) || asked.size() == 1);
        // The delegate reports a model index here, where CardList reports a row number.
        EXPECT_EQ(asked.at(0).at(0).toModelIndex().row(), wanted[i][0]);
        EXPECT_EQ(asked.at(0).at(1).toInt(), wanted[i][1]);
    }
    asked.clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(2, 0)).center());
    EXPECT_FALSE(asked.wait(300)) << "the footer row is no card";
}

} // namespace
} // namespace erp
