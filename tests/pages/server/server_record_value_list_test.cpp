/*
 * Checks how a JSON record becomes rows of lines, headings and cards, and how the list widget lays
 * those rows out and copies them. The first two tests drive a bare model: setRecord builds the
 * rows, appendToList extends one list, and rows() and kinds() flatten the result for comparison.
 * The other tests put the widget in a visible page, because row heights and clicks need a real
 * layout. They fill the view through its own recordModel() and let it lay out before they measure
 * or click.
 */
#include "pages/server/server_record_value_list.h"
#include "pages/server/server_record_value_model.h"

#include "support/event_wait.h"
#include "support/find_child.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QPersistentModelIndex>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using PieceKind = ServerRecordPiece::Kind;
using namespace Qt::Literals::StringLiterals;

QStringList rows(const QAbstractItemModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.index(row, 0).data().toString());
    return shown;
}

// The role carries the kind as an int, so it is cast back to the enum to make the comparisons
// readable.
QList<PieceKind> kinds(const QAbstractItemModel &model)
{
    QList<PieceKind> shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(static_cast<PieceKind>(model.index(row, 0).data(ServerRecordValueModel::KindRole).toInt()));
    return shown;
}

TEST(ServerRecordValueModelTest, ShowsTheRecordsValuesInOrderWithACardPerListedRecord)
{
    ServerRecordValueModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Empty text and null give no row, and a list entry that is not an object gets no card. The
    // seven fields therefore become seven rows: four lines, one heading and two cards.
    model.setRecord(
        {{"loan_name", "Car loan"},
         {"notes", ""},
         {"closed_at", nullptr},
         {"emi_amount", 1200},
         {"rate", 9.5},
         {"payments",
          json::array({json{{"id", 1}, {"amount", "500.00"}}, json("skipped"),
                       json{{"id", 2}, {"mode", nullptr}, {"splits", json::array({{{"cash", "700.00"}}})}}})},
         {"status", "ACTIVE"}});
    EXPECT_EQ(rows(model),
              (QStringList{u"Loan Name: Car loan"_s, u"Emi Amount: 1200"_s, u"Rate: 9.5"_s, u"Payments"_s,
                           u"Id: 1\nAmount: 500.00"_s, u"Id: 2\nSplits\nCash: 700.00"_s, u"Status: ACTIVE"_s}));
    EXPECT_EQ(kinds(model), (QList<PieceKind>{PieceKind::Line, PieceKind::Line, PieceKind::Line, PieceKind::Heading,
                                              PieceKind::Card, PieceKind::Card, PieceKind::Line}));
    // A record inside a card keeps its own list as a heading and a card.
    const ServerRecordPiece &second = model.pieceAt(5);
    ASSERT_EQ(second.inside.size(), 3U);
    EXPECT_EQ(second.inside[1].kind, PieceKind::Heading);
    EXPECT_EQ(second.inside[2].kind, PieceKind::Card);

    model.setRecord(json::array({1, 2}));
    EXPECT_EQ(model.rowCount(), 0) << "an answer that is not a record shows nothing";
}

TEST(ServerRecordValueModelTest, MoreOfAListGoesAfterItsLastCardAndLeavesTheRowsShown)
{
    ServerRecordValueModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setRecord(
        {{"opening_cash", "10.00"}, {"items", json::array({{{"id", 1}}, {{"id", 2}}})}, {"closing_cash", "20.00"}});
    // Persistent indexes follow their rows through an insertion, whereas a model reset would
    // invalidate them. Row 2 is the first card and row 4 the closing line.
    const QPersistentModelIndex first(model.index(2, 0));
    const QPersistentModelIndex closing(model.index(4, 0));
    int resets = 0;
    // Connected only after setRecord, so the count covers nothing but the appends below.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    // Two of the three entries are records, so two rows go in at row 4 and the closing line moves
    // from 4 to 6.
    model.appendToList(u"items"_s, json::array({{{"id", 3}}, "not a record", {{"id", 4}}}));
    EXPECT_EQ(rows(model), (QStringList{u"Opening Cash: 10.00"_s, u"Items"_s, u"Id: 1"_s, u"Id: 2"_s, u"Id: 3"_s,
                                        u"Id: 4"_s, u"Closing Cash: 20.00"_s}));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(first.row(), 2) << "the cards already shown stay where they were";
    EXPECT_EQ(closing.row(), 6);

    // A list the record did not have starts at the end with its heading.
    model.appendToList(u"late_fees"_s, json::array({{{"fee", "5.00"}}}));
    EXPECT_EQ(rows(model).mid(7), (QStringList{u"Late Fees"_s, u"Fee: 5.00"_s}));
    model.appendToList(u"items"_s, json("not a list"));
    EXPECT_EQ(model.rowCount(), 9);
}

class ServerRecordValueListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In a page, as the record screens hold it.
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        // The page is the parent and deletes the view, so the fixture keeps a plain pointer.
        view = new ServerRecordValueList(18, &page);
        column->addWidget(view, 1);
        page.resize(900, 500);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    // The height the view gives a row now.
    int rowHeight(int row) { return view->visualRect(view->model()->index(row, 0)).height(); }

    // Waits, as a user would, until the view has laid its rows out.
    void settle() { ASSERT_TRUE(layoutSettled(view)); }

    QWidget page;
    ServerRecordValueList *view = nullptr;
};

TEST_F(ServerRecordValueListTest, ALongValueWrapsToTheWidthInsteadOfBeingCut)
{
    std::string note;
    for (int n = 0; n < 12; ++n)
        note += "Paid at the counter after the lender's reminder call. ";
    // More cards than the view can show, so that it scrolls.
    json payments = json::array({{{"id", 1}, {"notes", note}}});
    for (int id = 2; id <= 40; ++id)
        payments.push_back({{"id", id}});
    view->recordModel()->setRecord({{"payments", payments}});
    settle();
    // Row 0 is the heading, row 1 the card with the long note and row 2 a card with an ID alone,
    // which serves as the control.
    const int wide = rowHeight(1);
    const int plain = rowHeight(2);
    EXPECT_GT(wide, plain);
    // Only the width changes, as when the window is narrowed.
    page.resize(300, page.height());
    settle();
    EXPECT_GT(rowHeight(1), wide) << "narrower, the note takes more lines and its card grows";
    EXPECT_EQ(rowHeight(2), plain) << "a card without a long value keeps its height";
}

TEST_F(ServerRecordValueListTest, CopyPutsTheClickedRowsTextOnTheClipboard)
{
    view->recordModel()->setRecord(
        {{"loan_name", "Shop"}, {"payments", json::array({{{"id", 7}, {"amount", "500.00"}}})}});
    // Lets the view take in the new rows first, since the click position comes from visualRect.
    QCoreApplication::processEvents();
    const QModelIndex card = view->model()->index(2, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(card).center());
    QTest::keySequence(view, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Id: 7\nAmount: 500.00"_s);

    // The second copy must replace the first text, which shows that Copy follows the row clicked
    // last.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 0)).center());
    QTest::keySequence(view, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Loan Name: Shop"_s);
}

} // namespace
} // namespace erp::test
