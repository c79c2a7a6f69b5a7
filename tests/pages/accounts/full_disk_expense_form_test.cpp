// The expense form on a disk without room: the user is told in one sentence,
// keeps what was typed, and saves it once space is freed.
#include "database/database_helper.h"
#include "pages/accounts/expense_entry_page.h"
#include "support/small_disk.h"
#include "support/test_environment.h"

#include "accounts_pages_fixture.h"

#include <QFileInfo>
#include <QPointer>

using namespace erp;
using namespace erp::test;

namespace {

// Runs the accounts fixture with the test home on a small disk of its own, which the test can fill
// and free while the form is open.
class FullDiskExpenseFormTest : public AccountsPagesFixture {
protected:
    void SetUp() override
    {
        // The 32 MiB disk has to be in place before the base SetUp creates the database on it.
        QString whyNot;
        disk = SmallDisk::mount(testHome(), 32 * 1024 * 1024, &whyNot);
        ERP_REQUIRE_SMALL_DISK(disk, whyNot);
        AccountsPagesFixture::SetUp();
    }
    void TearDown() override
    {
        // The database closes before its disk goes away, the reverse of SetUp.
        AccountsPagesFixture::TearDown();
        disk.reset();
    }
    int expenses() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt(); }

    std::unique_ptr<SmallDisk> disk;
};

TEST_F(FullDiskExpenseFormTest, TheFormStaysAsTypedWithOneSentenceAndSavesOnceThereIsRoom)
{
    auto *page = new ExpenseEntryPage(*session, *db, std::nullopt);
    // Turns null when the page is deleted, which is how the test tells a closed form from an open
    // one.
    QPointer<ExpenseEntryPage> guard(page);
    stack->push(page);
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    typeInto(child<QLineEdit>(page, "expense-description"), QStringLiteral("Printer ink"));
    typeInto(child<QLineEdit>(page, "expense-amount"), QStringLiteral("250.5"));

    // Moves the write-ahead log into the database file and cuts the log to zero length. Otherwise
    // the save could reuse space the log already holds and succeed on a full disk.
    db->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    disk->fill();
    click(page, "expense-save");
    ASSERT_FALSE(guard.isNull()) << "the form closed";
    SnackBar *snack = SnackBar::current(page);
    ASSERT_NE(snack, nullptr);
    const QString folder = QFileInfo(DatabaseHelper::databaseFilePath()).absolutePath();
    EXPECT_EQ(snack->text().toStdString(),
              QStringLiteral("Could not save expense: Exception: The disk holding %1 is full; nothing was saved.")
                  .arg(folder)
                  .toStdString());
    EXPECT_EQ(child<QLineEdit>(page, "expense-description")->text(), QStringLiteral("Printer ink"));
    EXPECT_EQ(child<QLineEdit>(page, "expense-amount")->text(), QStringLiteral("250.5"));
    // The button has to stay usable, because the second attempt is made from this same form.
    EXPECT_TRUE(child<QPushButton>(page, "expense-save")->isEnabled());
    EXPECT_EQ(expenses(), 0);

    disk->free();
    click(page, "expense-save");
    // The page is deleted through a deferred delete, which is carried out here; until then the
    // guard would still point at the form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the form stayed after saving";
    EXPECT_EQ(expenses(), 1);
}

} // namespace
