/*
 * Runs PagedTableModel over a database table of 45 customers read 20 at a time. The model gets a
 * fetch function that queries by offset and limit and counts its calls, so a test can compare the
 * rows held with the reads made. Some tests call canFetchMore() and fetchMore() themselves, others
 * leave that to a table view or a model tester. The table is changed, renamed or dropped between
 * reads to bring about reloads and failures.
 */
#include "database/sqlite/database.h"
#include "utils/erp_error.h"
#include "widgets/paged_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

// A list of customers in a real database file, read a page at a time the way
// a store answers a list screen.
class PagedTableModelTest : public ::testing::Test {
protected:
    // 45 rows in pages of 20 make two full pages and a short one of 5, so the tests see both a
    // page that promises more and one that ends the list.
    static constexpr int kRows = 45;
    static constexpr int kPage = 20;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db = Database::open(folder.filePath(QStringLiteral("list.db")));
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, due REAL)"));
            for (int i = 1; i <= kRows; ++i) {
                txn.insert(QStringLiteral("customers"), {{QStringLiteral("id"), i},
                                                         {QStringLiteral("name"), QStringLiteral("Customer %1").arg(i)},
                                                         {QStringLiteral("due"), i * 10.5}});
            }
        });
    }

    // The model passes the offset first, while the query binds the limit first, hence the swapped
    // order below. Sorting by id keeps the pages from overlapping or skipping rows. The function
    // counts in the fixture, so a model must not fetch after the fixture is gone.
    PagedTableModel::FetchPage fetchFromTable()
    {
        return [this](int offset, int limit) {
            ++fetches;
            return db->rawQuery(QStringLiteral("SELECT id, name, due FROM customers ORDER BY id LIMIT ? OFFSET ?"),
                                {limit, offset});
        };
    }

    std::unique_ptr<PagedTableModel> makeModel()
    {
        return std::make_unique<PagedTableModel>(
            QList<PagedTableModel::Column>{
                {QStringLiteral("id"), QStringLiteral("No.")},
                {QStringLiteral("name"), QStringLiteral("Name")},
                {QStringLiteral("due"), QStringLiteral("Due"), Qt::AlignRight | Qt::AlignVCenter}},
            fetchFromTable(), kPage);
    }

    // The same model under QAbstractItemModelTester, which checks it after
    // every change and fetches on its own as a view would.
    std::unique_ptr<PagedTableModel> makeTestedModel()
    {
        auto model = makeModel();
        attachTester(model.get());
        return model;
    }

    void attachTester(PagedTableModel *model)
    {
        // In Fatal mode the first broken model rule stops the test program. Assigning here also
        // drops a tester left from before.
        tester =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    QTemporaryDir folder;
    std::unique_ptr<Database> db;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int fetches = 0;
};

TEST_F(PagedTableModelTest, StaysAConsistentModelThroughFetchesFailuresAndReloads)
{
    auto model = makeTestedModel();
    // The tester may already have fetched on its own, so this loop takes whatever is left.
    while (model->canFetchMore({}))
        model->fetchMore({});
    EXPECT_EQ(model->rowCount(), kRows);

    // The tester fetches from inside its own reset handler, which no view
    // does (views lay out later); it checks the reloaded model afresh.
    tester.reset();
    // reload() empties the model without reading, so the rows deleted next are gone before the
    // first new page is fetched: ids 1 to 30 remain.
    model->reload();
    db->transaction([](Transaction &txn) { txn.execute(QStringLiteral("DELETE FROM customers WHERE id > 30")); });
    attachTester(model.get());
    while (model->canFetchMore({}))
        model->fetchMore({});
    EXPECT_EQ(model->rowCount(), 30);

    tester.reset();
    model->reload();
    db->transaction([](Transaction &txn) { txn.execute(QStringLiteral("DROP TABLE customers")); });
    attachTester(model.get());
    // No fetchMore() is called here: the tester attached above has already made the model read
    // from the missing table. The failed read leaves no rows, sets the error and stops further
    // fetching.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->canFetchMore({}));
    EXPECT_FALSE(model->lastError().isEmpty());
}

TEST_F(PagedTableModelTest, FetchesOnePageAtATimeUntilTheListEnds)
{
    // Uses the model without a tester, whose own fetches would upset the counts below.
    auto model = makeModel();
    const int fetchesBefore = fetches;
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_TRUE(model->canFetchMore({}));

    struct Step {
        int rowsAfter;
        bool moreAfter;
    };
    // After 40 rows the model still expects more, because the second page was full. The third page
    // brings 5, which is fewer than asked for, so the list ends at 40 + 5 = 45 without a further
    // empty read.
    const QList<Step> steps = {{20, true}, {40, true}, {45, false}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.rowsAfter);
        model->fetchMore({});
        EXPECT_EQ(model->rowCount(), step.rowsAfter);
        EXPECT_EQ(model->canFetchMore({}), step.moreAfter);
    }
    // At the end the model asks no more.
    const int fetchesAtEnd = fetches;
    model->fetchMore({});
    EXPECT_EQ(fetches, fetchesAtEnd);
    EXPECT_EQ(fetchesAtEnd - fetchesBefore, 3);
    // Rows count from 0, so the last of the 45 is at 44.
    EXPECT_EQ(model->rowAt(44).value(QStringLiteral("name")), QStringLiteral("Customer 45"));
}

TEST_F(PagedTableModelTest, CellsKeepTheStoredTypeAndTheRowTravelsWhole)
{
    auto model = makeModel();
    model->fetchMore({});
    // Model row 2 is the third customer, with id 3 and a due amount of 3 * 10.5 = 31.5.
    const QModelIndex id = model->index(2, 0);
    const QModelIndex due = model->index(2, 2);

    // The id was inserted as an int but comes back from the database as a 64-bit integer, and the
    // model must hand it on in that type.
    EXPECT_EQ(model->data(id, PagedTableModel::ValueRole).typeId(), QMetaType::LongLong);
    EXPECT_EQ(model->data(id, PagedTableModel::ValueRole).toLongLong(), 3);
    EXPECT_EQ(model->data(due, PagedTableModel::ValueRole).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(model->data(due, PagedTableModel::ValueRole).toDouble(), 31.5);
    EXPECT_EQ(model->data(model->index(2, 1)).toString(), QStringLiteral("Customer 3"));
    // The whole row can be reached from any of its cells: asking the due cell also yields the
    // name.
    const QVariantMap row = model->data(due, PagedTableModel::RowRole).toMap();
    EXPECT_EQ(row.value(QStringLiteral("name")), QStringLiteral("Customer 3"));
    EXPECT_EQ(model->data(due, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model->roleNames().value(PagedTableModel::RowRole), QByteArrayLiteral("row"));
}

TEST_F(PagedTableModelTest, AViewLoadsOnlyWhatItNeeds)
{
    auto model = makeModel();
    QTableView view;
    view.resize(400, 200);
    view.setModel(model.get());
    view.show();
    // The view asks for rows while it handles its layout events, so nothing is loaded until these
    // have run.
    QCoreApplication::processEvents();
    // The first page fills the view; the rest waits for scrolling.
    EXPECT_EQ(model->rowCount(), kPage);
    view.scrollToBottom();
    QCoreApplication::processEvents();
    // Asks for more than the first page without an exact number, since how many pages the view
    // takes after scrolling is its own affair.
    EXPECT_GT(model->rowCount(), kPage);
}

TEST_F(PagedTableModelTest, AFailedFetchKeepsTheRowsAndReportsUntilReloaded)
{
    auto model = makeModel();
    // The spy has to be connected before the failing fetch, or it would miss the signal.
    QSignalSpy failed(model.get(), &PagedTableModel::fetchFailed);
    model->fetchMore({});
    // Renaming, unlike dropping, keeps the rows, so the same table can be put back for the reload
    // further down.
    db->transaction([](Transaction &txn) { txn.execute(QStringLiteral("ALTER TABLE customers RENAME TO gone")); });

    model->fetchMore({});
    EXPECT_EQ(model->rowCount(), kPage);
    // After a failure the model offers no more rows, so a view does not keep repeating the failing
    // query. The rows already loaded stay.
    EXPECT_FALSE(model->canFetchMore({}));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith(QStringLiteral("Exception: ")));
    EXPECT_EQ(model->lastError(), failed.at(0).at(0).toString());

    db->transaction([](Transaction &txn) { txn.execute(QStringLiteral("ALTER TABLE gone RENAME TO customers")); });
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    // Reloading clears the rows and the error in a single reset but does not read. The first page
    // returns with the fetchMore() below.
    model->reload();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(model->lastError().isEmpty());
    model->fetchMore({});
    EXPECT_EQ(model->rowCount(), kPage);
}

} // namespace
} // namespace erp
