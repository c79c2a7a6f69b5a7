// The backup page driven as an administrator drives it, with its backups in
// the test's own folders and recording doubles for sharing and the file
// manager.
#include "database/backup_inspection.h"
#include "database/database_helper.h"
#include "pages/settings/backup_card.h"
#include "pages/settings/database_backup_page.h"
#include "pages/settings/settings_page_fixture.h"
#include "platform/folder_opener.h"
#include "platform/share_service.h"
#include "support/button_look.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/test_environment.h"
#include "support/test_writes.h"
#include "widgets/page_stack.h"
#include "widgets/password_prompt_dialog.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace erp::test {
namespace {

// Keeps the arguments of the latest call and reports success without sharing anything. A later
// call overwrites the earlier one, so the list size is the number of files in one call and not the
// number of calls.
class RecordingShare : public ShareService {
public:
    Result shareFiles(const QList<SharedFile> &files, const QString &subject, const QString &text) override
    {
        shared = files;
        sharedSubject = subject;
        sharedText = text;
        return Result::Shared;
    }
    QList<SharedFile> shared;
    QString sharedSubject;
    QString sharedText;
};

// Appends each path, so comparing with a one-element list also shows that the folder was opened
// exactly once.
class RecordingOpener : public FolderOpener {
public:
    void openFolder(const QString &path) override { opened.append(path); }
    QStringList opened;
};

// The page adds this folder to a typed path unless the path already ends with it; the folder test
// builds its expected paths from this name.
const QString kFolderName = QStringLiteral("BRIVANE ZURI ERP Client Backups");

// Tests sign in, prepare backup files if they need them, and then call open(). The stack and page
// are held by QPointer, which turns null when Qt deletes the object, so a test can check that a
// page is really gone.
class DatabaseBackupPageTest : public SettingsPageFixture {
protected:
    // Empty pause hooks are set after the base set-up, so the backups in these tests have no sync
    // work to pause or resume.
    void SetUp() override
    {
        SettingsPageFixture::SetUp();
        helper().setSyncPauseHooks({}, {});
    }

    // Sign in before calling this, because the page takes its permission from the session. The
    // Settings label lies beneath the page, so the stack depth is 2 while the page is open. The
    // width applies to the whole stack and decides which card buttons show.
    DatabaseBackupPage *open(int width = 1000)
    {
        stack = new PageStack;
        // The restore test recognises the sign-in page by this object name after the stack has
        // been replaced.
        stack->registerRoute(QStringLiteral("/login"), [] {
            auto *signIn = new QLabel(QStringLiteral("Sign in"));
            signIn->setObjectName(QStringLiteral("sign-in-page"));
            return signIn;
        });
        stack->push(new QLabel(QStringLiteral("Settings")));
        page = new DatabaseBackupPage(*session, helper(), stack, nullptr, &share, &opener);
        stack->push(page);
        stack->resize(width, 800);
        stack->show();
        EXPECT_TRUE(eventually([this] { return !page->isLoading(); })) << "the backups never loaded";
        return page;
    }

    // Paths are compared as QFileInfo, so two spellings of the same file location match. With no
    // match there is no card to return, so the failure is recorded with the path and an exception
    // ends the test.
    BackupCard *cardOf(const QString &path) const
    {
        for (BackupCard *card : page->findChildren<BackupCard *>())
            if (QFileInfo(card->path()) == QFileInfo(path))
                return card;
        ADD_FAILURE() << "No card for " << path.toStdString();
        throw MissingChild("card");
    }

    // After the inspector is idle, one more round of events lets queued results reach the cards.
    // Read a card's state after this call, not straight after open().
    void waitForInspections() const
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page->inspection().isBusy(), 20000);
        QCoreApplication::processEvents();
    }

    // The state is a dynamic property on the avatar. If it was never set, the result is an empty
    // string, which equals none of the expected states.
    static QString stateOf(BackupCard *card)
    {
        return child<QLabel>(card, "backup-avatar")->property("state").toString();
    }

    // The newest entry is the one with the highest id. On an empty table value(0) gives a default
    // row, so the comparisons fail without an out-of-range read.
    Row lastAudit()
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM app_security_audit ORDER BY id DESC LIMIT 1")).value(0);
    }

    // A file in the active folder that is not a database of ours.
    static QString writeJunk(const QString &name)
    {
        // 4096 bytes of 'x' do not begin with the SQLite header, so the content fails inspection
        // whatever the name promises. The file is closed when the function returns.
        const QString path = DatabaseHelper::getBackupDirectory() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        return path;
    }

    // Arms the answer for the next password dialog, so call it before pressing restore. The
    // handler runs after this function has returned and therefore copies its arguments. With
    // cancelAfter it presses CANCEL after the attempt, which suits a wrong password that leaves
    // the dialog open.
    void answerGuard(const QString &password, bool cancelAfter)
    {
        onDialog<PasswordPromptDialog>([password, cancelAfter](PasswordPromptDialog *dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog, "password-field"), password);
            press(dialog, QStringLiteral("RESTORE DATABASE"));
            if (cancelAfter)
                press(dialog, QStringLiteral("CANCEL"));
        });
    }

    RecordingShare share;
    RecordingOpener opener;
    QPointer<PageStack> stack;
    QPointer<DatabaseBackupPage> page;
};

TEST(BackupCardTextTest, TypeSizeAndNameFollowTheFile)
{
    // The type comes from the start of the name, ignoring case. A name with the same words in
    // another order, such as exit_auto_.db, falls back to MANUAL.
    const std::pair<const char *, const char *> types[] = {
        {"AUTO_EXIT_x.db", "AUTO EXIT"},     {"auto_exit_2026.db", "AUTO EXIT"},
        {"Auto_Mobile_1.db", "AUTO MOBILE"}, {"before_restore_2026.db", "BEFORE RESTORE"},
        {"brivane_erp_2026.db", "MANUAL"},   {"exit_auto_.db", "MANUAL"},
    };
    for (const auto &[name, type] : types)
        EXPECT_EQ(BackupCard::backupType(QString::fromUtf8(name)), QString::fromUtf8(type)) << name;

    // The unit changes at exactly 1024 and 1048576 bytes, with one decimal from KB upwards. 1536 /
    // 1024 gives 1.5 KB. 1048575 is still below the MB limit and rounds to 1024.0 KB. 5 * 1048576
    // + 104858 is just over 5.1 MB.
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {5 * 1048576 + 104858, "5.1 MB"},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(BackupCard::fileSize(bytes), QString::fromUtf8(text)) << bytes;

    // Both separators must work on every platform, so a Windows path is cut correctly on Linux
    // too.
    EXPECT_EQ(BackupCard::fileName(QStringLiteral("D:\\Backups\\brivane_erp_1.db")),
              QStringLiteral("brivane_erp_1.db"));
    EXPECT_EQ(BackupCard::fileName(QStringLiteral("/home/a/brivane_erp_2.db")), QStringLiteral("brivane_erp_2.db"));
}

// The refusing page is built without a stack and holds no buttons at all. Calling createBackup()
// directly then shows that the method itself checks the permission and does not rely on the
// missing button.
TEST_F(DatabaseBackupPageTest, WithoutDataManagementOnlyTheRefusalShows)
{
    signInAdmin();
    createUser(QStringLiteral("kavya"), QStringLiteral("Sales"));
    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("kavya"), QStringLiteral("pass1")));
    DatabaseBackupPage denied(*session, helper(), nullptr, nullptr, &share, &opener);
    EXPECT_EQ(child<QLabel>(&denied, "backup-denied")->text(),
              QStringLiteral("You do not have permission for Data Management / Backup & Restore."));
    EXPECT_TRUE(denied.findChildren<QPushButton *>().isEmpty());
    denied.createBackup();
    EXPECT_TRUE(DatabaseHelper::getBackupFiles().isEmpty());
}

TEST_F(DatabaseBackupPageTest, TheBackupActionsAreOutlinedButtons)
{
    signInAdmin();
    open(1366 - 220);
    for (const char *name :
         {"backup-now", "open-active-folder", "change-backup-folder", "reset-default-folder", "refreshBackups"}) {
        // The description of the look goes into the failure message, so a failing button can be
        // identified by name and appearance.
        const ButtonLook look = ButtonLook::of(child<QPushButton>(page, name));
        EXPECT_TRUE(look.outlined()) << name << ": " << look.describe();
    }
}

TEST_F(DatabaseBackupPageTest, TheFirstBackupIsMadeFromTheEmptyListAndAudited)
{
    // The id is kept to check that the audit row names the user who pressed the button.
    const qint64 admin = signInAdmin();
    open();
    EXPECT_EQ(child<QLabel>(page, "no-backups")->text(), QStringLiteral("No ERP backups found."));
    QTest::mouseClick(child<QPushButton>(page, "create-first-backup"), Qt::LeftButton);
    // The backup ends after the click has returned, so the message is awaited before the files and
    // the audit row are read.
    QTRY_COMPARE_WITH_TIMEOUT(snack(page), QStringLiteral("Backup created and validated successfully."),
                              erp::test::kGenerousWaitMs);
    const QStringList files = DatabaseHelper::getBackupFiles();
    ASSERT_EQ(files.size(), 1);
    const QString name = QFileInfo(files.first()).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("brivane_erp_")));
    const Row audit = lastAudit();
    EXPECT_EQ(audit.value(QStringLiteral("action")).toString(), QStringLiteral("BACKUP_DATABASE"));
    EXPECT_EQ(audit.value(QStringLiteral("details")).toString(), QStringLiteral("Created full-company backup ") + name);
    EXPECT_EQ(audit.value(QStringLiteral("actor_user_id")).toLongLong(), admin);
    EXPECT_EQ(audit.value(QStringLiteral("actor_username")).toString(), QStringLiteral("admin"));

    // The card is looked up after the backup, since the list was empty when the page opened. Its
    // state is read once the inspections are over.
    BackupCard *card = cardOf(files.first());
    waitForInspections();
    EXPECT_EQ(stateOf(card), QStringLiteral("valid"));
    EXPECT_EQ(child<QLabel>(card, "backup-type")->text(), QStringLiteral("MANUAL"));
    EXPECT_EQ(child<QLabel>(card, "backup-folder-kind")->text(), QStringLiteral("ACTIVE BACKUP FOLDER"));
    // Just the end of the summary is compared, which leaves the part before the first bullet open.
    // The schema number is taken from the constant, so a schema change needs no edit here.
    EXPECT_TRUE(child<QLabel>(card, "backup-summary")
                    ->text()
                    .endsWith(QStringLiteral(" • Backup Format v1 • DB Schema v") +
                              QString::number(DatabaseHelper::kSchemaVersion)));
    EXPECT_TRUE(child<QPushButton>(card, "restore-backup")->isEnabled());
    EXPECT_FALSE(page->isBusy());
}

TEST_F(DatabaseBackupPageTest, ABackupWrittenWhileTheClockWasAheadSaysItIsDatedInTheFuture)
{
    signInAdmin();
    const QString today = helper().backupDatabase();
    const QString ahead = QFileInfo(today).absolutePath() + QStringLiteral("/brivane_erp_ahead.db");
    ASSERT_TRUE(QFile::copy(today, ahead));
    {
        // The scope closes the file before the page lists the folder. One year ahead is far enough
        // that the running time of the test cannot catch up with it.
        QFile file(ahead);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addYears(1), QFileDevice::FileModificationTime));
    }
    open();
    waitForInspections();
    const struct {
        QString path;
        bool datedAhead;
    } cases[] = {{today, false}, {ahead, true}};
    // Both cards must be valid, because a date in the future does not make a backup unusable. The
    // chip exists with the same text on both, and its visibility alone tells them apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        BackupCard *card = cardOf(c.path);
        EXPECT_EQ(stateOf(card), QStringLiteral("valid"));
        QLabel *chip = child<QLabel>(card, "backup-dated-ahead");
        EXPECT_EQ(chip->isVisible(), c.datedAhead);
        EXPECT_EQ(chip->text(), QStringLiteral("DATED IN THE FUTURE"));
    }
}

// Counts the paints a widget receives while the page is busy.
class BusyPaints : public QObject {
public:
    // Keeps a plain pointer to the page, so the page must live as long as paint events can reach
    // this filter.
    explicit BusyPaints(const DatabaseBackupPage *page) : m_page(page) {}
    int count = 0;

protected:
    // Returning false passes the event on, so the widget is still painted and the count does not
    // alter what it observes. Paints that arrive while the page is idle are not counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_page->isBusy())
            ++count;
        return false;
    }

private:
    const DatabaseBackupPage *m_page;
};

TEST_F(DatabaseBackupPageTest, PleaseWaitIsOnTheScreenBeforeTheBackupHoldsTheWindow)
{
    signInAdmin();
    open();
    // A window that is not exposed receives no paint events, so the count would stay at zero
    // whatever the page does.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack));
    auto *veil = child<QWidget>(page, "busy-veil");
    BusyPaints paints(page);
    veil->installEventFilter(&paints);
    QTest::mouseClick(child<QPushButton>(page, "backup-now"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(snack(page), QStringLiteral("Backup created and validated successfully."),
                              erp::test::kGenerousWaitMs);
    // One paint during the busy time is enough to show that the veil reached the screen. The exact
    // number depends on the platform, so it is not compared.
    EXPECT_GT(paints.count, 0);
    EXPECT_FALSE(veil->isVisible());
    veil->removeEventFilter(&paints);
}

// Holds the page's backup on its worker, inside the backup and just before
// the copy, until the test lets it go.
class HeldBackup {
public:
    // The hook runs on the backup's worker thread. Waiting gives up the mutex, so entered() can be
    // asked while the worker is held. Because the wait tests m_released, a release that comes
    // before the wait is not lost.
    explicit HeldBackup(DatabaseHelper &helper) : m_helper(helper)
    {
        helper.setBeforeBackupCopy([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_entered = true;
            m_changed.wait(lock, [this] { return m_released; });
        });
    }
    // The order matters. Without the release first, waiting for the jobs would never end, since
    // the worker is blocked in the hook. The hook is removed last, when no job can still be using
    // this object's mutex and condition.
    ~HeldBackup()
    {
        release();
        m_helper.waitForBackupJobs();
        m_helper.setBeforeBackupCopy({});
    }
    // Polled by the test while the worker may be setting the flag, hence the lock.
    bool entered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    // The flag stays set, so calling this twice does no harm and a later backup passes the hook
    // without stopping.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    // A reference, so the helper must outlive this object; the destructor still uses it.
    DatabaseHelper &m_helper;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
};

TEST_F(DatabaseBackupPageTest, TheWindowKeepsAnsweringWhileTheBackupCopies)
{
    signInAdmin();
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack));
    // Installed before the click, so the backup cannot get past the hook unnoticed. If an
    // assertion ends the test early, the destructor still lets the worker go.
    HeldBackup held(helper());
    QTest::mouseClick(child<QPushButton>(page, "backup-now"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(held.entered(), erp::test::kGenerousWaitMs);
    EXPECT_TRUE(page->isBusy());
    auto *veil = child<QWidget>(page, "busy-veil");
    EXPECT_TRUE(veil->isVisible());

    // The event loop still turns while the copy is held halfway.
    bool ticked = false;
    // The timer can fire only if the window's thread returns to its event loop, so the tick shows
    // that the copy does not block it.
    QTimer::singleShot(20, page, [&ticked] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, erp::test::kGenerousWaitMs);
    // Nothing writes the live file halfway through the copy.
    EXPECT_THROW(helper().database(), std::exception);
    // A second press while the first runs starts nothing.
    page->createBackup();
    QTest::mouseClick(child<QPushButton>(page, "backup-now"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The extra presses must be silent: neither a success nor a failure message may appear while
    // the first backup is held.
    EXPECT_TRUE(snack(page).isEmpty());

    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(snack(page), QStringLiteral("Backup created and validated successfully."),
                              erp::test::kGenerousWaitMs);
    EXPECT_FALSE(snackIsError(page));
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(veil->isVisible());
    // The success message may arrive before the job has fully ended, so the jobs are awaited
    // before the folder is counted.
    helper().waitForBackupJobs();
    const QStringList files = DatabaseHelper::getBackupFiles();
    ASSERT_EQ(files.size(), 1);
    // One file and one audit row together show that the presses during the copy were dropped and
    // not queued for later.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'BACKUP_DATABASE'")), 1);
    // Checked on the worker already: its card is valid without a second read.
    BackupCard *card = cardOf(files.first());
    EXPECT_FALSE(page->inspection().isBusy());
    EXPECT_EQ(stateOf(card), QStringLiteral("valid"));
    // The result the page holds must equal a fresh inspection of the same file, so taking it from
    // the worker loses nothing.
    EXPECT_EQ(*page->inspection().result(files.first()), DatabaseHelper::inspectBackupFile(files.first()));
    EXPECT_EQ(child<QLabel>(card, "backup-type")->text(), QStringLiteral("MANUAL"));
}

TEST_F(DatabaseBackupPageTest, ABackupThatCannotBeWrittenShowsTheSameFailureAsBefore)
{
    signInAdmin();
    open();
    // A file where the active folder should be: nothing can be written there.
    const QString folder = DatabaseHelper::getBackupDirectory();
    // The folder has to go first, because a file cannot be created under the name of an existing
    // directory. The inner scope then leaves an empty file in its place.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QString expected;
    // The helper is run directly to obtain the real error, and the page must later show exactly
    // the sentence made from it. If nothing is thrown, the expected text stays empty and the
    // prefix check fails as well.
    try {
        helper().backupDatabase();
        ADD_FAILURE() << "The backup into a file went through";
    } catch (const std::exception &error) {
        expected = ScreenFailure::sentence(QStringLiteral("Backup failed: "), error);
    }
    EXPECT_TRUE(expected.startsWith(QStringLiteral("Backup failed: Could not create the backup folder ")))
        << expected.toStdString();

    page->createBackup();
    QTRY_COMPARE_WITH_TIMEOUT(snack(page), expected, erp::test::kGenerousWaitMs);
    EXPECT_TRUE(snackIsError(page));
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(child<QWidget>(page, "busy-veil")->isVisible());
    // A backup that failed must leave no audit row, neither from the direct call nor from the
    // page.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'BACKUP_DATABASE'")), 0);
    // The blocking file is removed so that the backup folder can be created under this path again.
    QFile::remove(folder);
}

TEST_F(DatabaseBackupPageTest, APageClosedWhileItsBackupCopiesDropsTheAnswer)
{
    signInAdmin();
    open();
    {
        // The scope limits the hold: the page is closed while the worker is stopped in the hook,
        // and leaving the scope releases the worker and waits for it. After the closing brace the
        // backup has therefore ended.
        HeldBackup held(helper());
        page->createBackup();
        QTRY_VERIFY_WITH_TIMEOUT(held.entered(), erp::test::kGenerousWaitMs);
        stack->pop();
        // Deferred deletion normally waits for the event loop. Sending those events here deletes
        // the popped page at once, while the copy is still held.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(page.isNull());
    }
    // The copy itself completes and is audited; its answer reaches nobody.
    ASSERT_TRUE(drainEvents());
    const QStringList files = DatabaseHelper::getBackupFiles();
    ASSERT_EQ(files.size(), 1);
    // The file is inspected directly, because the page that would have shown its state no longer
    // exists.
    EXPECT_EQ(DatabaseHelper::inspectBackupFile(files.first()).value("valid", false), true);
    const Row audit = lastAudit();
    EXPECT_EQ(audit.value(QStringLiteral("action")).toString(), QStringLiteral("BACKUP_DATABASE"));
    EXPECT_EQ(audit.value(QStringLiteral("details")).toString(),
              QStringLiteral("Created full-company backup ") + QFileInfo(files.first()).fileName());
    EXPECT_EQ(audit.value(QStringLiteral("actor_username")).toString(), QStringLiteral("admin"));
    // The helper must leave maintenance even though no page was there to receive the answer;
    // otherwise the database would stay closed to other users.
    EXPECT_FALSE(helper().isUnderMaintenance());
}

TEST_F(DatabaseBackupPageTest, AnInvalidFileShowsItsErrorAndCannotBeRestoredOrExported)
{
    signInAdmin();
    // One good and one bad file lie side by side, so the test also shows that the bad one does not
    // affect the state of its neighbour.
    const QString good = helper().backupDatabase();
    const QString junk = writeJunk(QStringLiteral("AUTO_EXIT_junk.db"));
    open();
    BackupCard *bad = cardOf(junk);
    waitForInspections();
    EXPECT_EQ(stateOf(bad), QStringLiteral("invalid"));
    QLabel *error = child<QLabel>(bad, "backup-error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().isEmpty());
    // The expected colour is taken from the palette, so a theme change does not break this check.
    EXPECT_TRUE(error->styleSheet().contains(ThemePalette::css(ThemeColor::Error)));
    EXPECT_FALSE(child<QPushButton>(bad, "restore-backup")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(bad, "export-backup")->isEnabled());
    // The location button stays usable for an invalid file, since showing the folder does not
    // depend on the content.
    EXPECT_TRUE(child<QPushButton>(bad, "backup-location")->isEnabled());
    EXPECT_EQ(stateOf(cardOf(good)), QStringLiteral("valid"));

    // Asked directly, export checks again and refuses.
    const qint64 audits = count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit"));
    // This call goes around the disabled button to reach the check inside the export. The refusal
    // must come before anything is shared or audited, which the two checks after the message
    // confirm.
    page->shareBackupFile(junk);
    QTRY_VERIFY_WITH_TIMEOUT(
        snack(page).startsWith(QStringLiteral("This backup is not valid and cannot be exported: ")),
        erp::test::kGenerousWaitMs);
    EXPECT_TRUE(share.shared.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit")), audits);
}

TEST_F(DatabaseBackupPageTest, ExportSharesTheFileAfterItsAuditRow)
{
    signInAdmin();
    const QString good = helper().backupDatabase();
    // At a stack width of 500 the card stays below 620, the range in which the export button is
    // shown.
    open(500);
    waitForInspections();
    QPushButton *exportButton = child<QPushButton>(cardOf(good), "export-backup");
    ASSERT_TRUE(exportButton->isVisible());
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(share.shared.size(), 1, erp::test::kGenerousWaitMs);
    const QString name = QFileInfo(good).fileName();
    EXPECT_EQ(share.shared.first().sourcePath, good);
    EXPECT_EQ(share.shared.first().name, name);
    EXPECT_EQ(share.sharedSubject, QStringLiteral("BRIVANE ZURI ERP Backup"));
    EXPECT_EQ(
        share.sharedText,
        QStringLiteral("BRIVANE ZURI ERP full-company backup • DB Schema v%1 • ").arg(DatabaseHelper::kSchemaVersion) +
            name);
    // The audit row is written before the file is shared. Once the share has been recorded, the
    // row can therefore be read without another wait.
    EXPECT_EQ(lastAudit().value(QStringLiteral("action")).toString(), QStringLiteral("EXPORT_EXISTING_BACKUP"));
    EXPECT_EQ(lastAudit().value(QStringLiteral("details")).toString(), QStringLiteral("Exported ERP backup ") + name);
    // Sharing is recorded before the page is finished, so the test waits for the end of the busy
    // state too.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), erp::test::kGenerousWaitMs);
}

TEST_F(DatabaseBackupPageTest, NarrowCardsOfferExportAndWideOnesLocation)
{
    signInAdmin();
    const QString good = helper().backupDatabase();
    open();
    BackupCard *card = cardOf(good);
    // The buttons change over at 620. Testing 619, 620 and 619 again covers both sides of the
    // limit and the way back.
    for (const int wanted : {619, 620, 619}) {
        SCOPED_TRACE(wanted);
        // The stack is resized by the difference between the wanted and the present card width. If
        // the card were 960 wide in a stack of 1000, wanting 619 would give 1000 + 619 - 960 =
        // 659. The layout need not follow exactly at the first try, so up to four attempts are
        // made.
        for (int attempt = 0; attempt < 4 && card->width() != wanted; ++attempt) {
            stack->resize(stack->width() + wanted - card->width(), stack->height());
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(card->width(), wanted);
        EXPECT_EQ(child<QPushButton>(card, "backup-location")->isVisible(), wanted >= 620);
        EXPECT_EQ(child<QPushButton>(card, "export-backup")->isVisible(), wanted < 620);
        EXPECT_TRUE(child<QPushButton>(card, "restore-backup")->isVisible());
    }
    // The loop ends at 619, where the location button is hidden. Twenty more pixels bring it back
    // so that it can be clicked.
    stack->resize(stack->width() + 20, stack->height());
    QCoreApplication::processEvents();
    QTest::mouseClick(child<QPushButton>(card, "backup-location"), Qt::LeftButton);
    EXPECT_EQ(opener.opened, QStringList{QFileInfo(good).absolutePath()});
}

TEST_F(DatabaseBackupPageTest, FolderChangesUseTheTypedPathAndAreAudited)
{
    signInAdmin();
    open();
    const QString start = page->activeFolder();
    const QString plain = testHome() + QStringLiteral("/usb");
    const QString named = testHome() + QStringLiteral("/disk/") + kFolderName;
    struct Case {
        QString typed;
        QString active;
    };
    // A blank entry keeps the folder. A plain path gets the backup folder name added. A path that
    // already ends with that name is trimmed and used as it is, without adding the name a second
    // time.
    const Case cases[] = {
        {QStringLiteral("   "), start},
        {plain, plain + QLatin1Char('/') + kFolderName},
        {QStringLiteral("  ") + named + QStringLiteral(" "), named},
    };
    QString before = start;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const qint64 audits = count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit"));
        // Clearing the message first keeps the one from the previous case from being taken for the
        // answer to this one.
        clearSnack(page);
        // The dialog handler is registered under the dialog's object name before the click.
        // Selecting the whole field first makes the typed text replace the old path instead of
        // extending it.
        onDialog<QDialog>(
            [c](QDialog *dialog) {
                QLineEdit *field = child<QLineEdit>(dialog, "backup-folder-path");
                field->selectAll();
                QTest::keyClicks(field, c.typed);
                press(dialog, QStringLiteral("SAVE FOLDER"));
            },
            QStringLiteral("change-backup-folder-dialog"));
        QTest::mouseClick(child<QPushButton>(page, "change-backup-folder"), Qt::LeftButton);
        // QDir makes both paths absolute in the same form before comparing. Page and helper are
        // both checked, because the page could show a folder that backups do not use.
        EXPECT_EQ(QDir(page->activeFolder()).absolutePath(), QDir(c.active).absolutePath());
        EXPECT_EQ(QDir(DatabaseHelper::getBackupDirectory()).absolutePath(), QDir(c.active).absolutePath());
        // A blank entry must leave no trace: no audit row and no message. The continue also keeps
        // the previous folder as the starting point for the next case.
        if (c.typed.trimmed().isEmpty()) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit")), audits);
            EXPECT_EQ(snack(page), QString());
            continue;
        }
        EXPECT_EQ(snack(page), QStringLiteral("Backup folder changed. Old backups are still listed."));
        EXPECT_EQ(lastAudit().value(QStringLiteral("action")).toString(), QStringLiteral("CHANGE_BACKUP_FOLDER"));
        EXPECT_EQ(lastAudit().value(QStringLiteral("details")).toString(),
                  QStringLiteral("Backup folder changed from ") + before + QStringLiteral(" to ") +
                      page->activeFolder());
        // Each audit text names the folder in use before the change. The third case therefore
        // starts from the folder set by the second, and the reset below starts from the third.
        before = page->activeFolder();
    }

    onDialog<QDialog>([](QDialog *dialog) { press(dialog, QStringLiteral("RESET TO DEFAULT")); },
                      QStringLiteral("reset-backup-folder-dialog"));
    QTest::mouseClick(child<QPushButton>(page, "reset-default-folder"), Qt::LeftButton);
    EXPECT_EQ(snack(page), QStringLiteral("Backup folder reset to default."));
    EXPECT_EQ(page->activeFolder(), DatabaseHelper::getDefaultBackupDirectory());
    EXPECT_EQ(lastAudit().value(QStringLiteral("action")).toString(), QStringLiteral("RESET_BACKUP_FOLDER"));
    EXPECT_EQ(lastAudit().value(QStringLiteral("details")).toString(),
              QStringLiteral("Backup folder reset from ") + before + QStringLiteral(" to ") + page->activeFolder());

    // The folder is opened after the reset, so the recorded path must be the default folder and
    // not one typed earlier.
    QTest::mouseClick(child<QPushButton>(page, "open-active-folder"), Qt::LeftButton);
    EXPECT_EQ(opener.opened, QStringList{page->activeFolder()});
}

TEST_F(DatabaseBackupPageTest, ARestoreReplacesTheDataAndLeavesOnlyTheSignInPage)
{
    const qint64 admin = signInAdmin();
    // The customer is added after this backup, so its disappearance later shows that the data
    // really was replaced.
    const QString backup = helper().backupDatabase();
    erp::test::insert(*db, QStringLiteral("customers"),
                      {{QStringLiteral("name"), QStringLiteral("After Backup")},
                       {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
    open();
    waitForInspections();

    // A wrong password, then a cancel: nothing changes.
    answerGuard(QStringLiteral("wrong"), true);
    QTest::mouseClick(child<QPushButton>(cardOf(backup), "restore-backup"), Qt::LeftButton);
    // Both conditions are needed: the page must be idle and the password dialog gone before the
    // unchanged state is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy() && shownDialog<PasswordPromptDialog>() == nullptr,
                             erp::test::kGenerousWaitMs);
    ASSERT_TRUE(drainEvents());
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE name = 'After Backup'")), 1);
    EXPECT_EQ(stack->depth(), 2);

    answerGuard(QStringLiteral("admin-pass"), false);
    bool completed = false;
    // Registered before the restore is started. The message is read inside the handler, because
    // the dialog closes once LOGIN AGAIN is pressed; the flag carries the result out.
    onDialog<QDialog>(
        [&completed](QDialog *dialog) {
            completed = child<QLabel>(dialog, "dialog-message")
                            ->text()
                            .startsWith(QStringLiteral("Database restored successfully to schema v%1.")
                                            .arg(DatabaseHelper::kSchemaVersion));
            press(dialog, QStringLiteral("LOGIN AGAIN"));
        },
        QStringLiteral("restore-completed-dialog"));
    QTest::mouseClick(child<QPushButton>(cardOf(backup), "restore-backup"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(completed, 20000);
    // The depth falls from 2 to 1, so neither the settings nor the backup page can be reached by
    // going back.
    QTRY_COMPARE_WITH_TIMEOUT(stack->depth(), 1, erp::test::kGenerousWaitMs);
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("sign-in-page"));
    EXPECT_FALSE(session->isSignedIn());

    // The restore replaces the database, so the fixture's pointer is fetched again before anything
    // else uses it.
    db = &helper().database();
    Database &restored = helper().database();
    EXPECT_EQ(restored.scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE name = 'After Backup'")).toInt(), 0);
    // The row is looked up in the restored database. An entry written before the replacement would
    // have been lost with the old data.
    const Row audit =
        restored.rawQuery(QStringLiteral("SELECT * FROM app_security_audit WHERE action = 'RESTORE_DATABASE'"))
            .value(0);
    EXPECT_EQ(audit.value(QStringLiteral("actor_user_id")).toLongLong(), admin);
    EXPECT_EQ(audit.value(QStringLiteral("actor_username")).toString(), QStringLiteral("admin"));
    // The comparison stops before the name of the safety backup, which differs from run to run.
    EXPECT_TRUE(
        audit.value(QStringLiteral("details"))
            .toString()
            .startsWith(QStringLiteral("Restored ") + QFileInfo(backup).fileName() +
                        QStringLiteral("; source schema v%1; safety backup ").arg(DatabaseHelper::kSchemaVersion)));
    // Exactly one safety backup shows that the successful restore made one and that the wrong
    // password made none.
    EXPECT_EQ(DatabaseHelper::getBackupFiles().filter(QStringLiteral("before_restore_")).size(), 1);
}

TEST_F(DatabaseBackupPageTest, AFailedRestoreKeepsTheDataAndTheSession)
{
    signInAdmin();
    erp::test::insert(*db, QStringLiteral("customers"),
                      {{QStringLiteral("name"), QStringLiteral("Original")},
                       {QStringLiteral("mobile"), QStringLiteral("9876543210")}});
    // Passes the file check but cannot be upgraded.
    const QString broken = DatabaseHelper::getBackupDirectory() + QStringLiteral("/broken.db");
    {
        // The application id and the three table names are enough for inspection to accept the
        // file, but the tables have a single column x, so the upgrade from version 1 fails. The
        // scope ends the use of the file before the page opens it.
        auto file = Database::open(broken);
        execute(*file, QStringLiteral("PRAGMA application_id = %1").arg(DatabaseHelper::kApplicationId));
        for (const char *table : {"customers", "products", "bills"})
            execute(*file, QStringLiteral("CREATE TABLE %1 (x TEXT)").arg(QLatin1String(table)));
        setUserVersion(*file, 1);
    }
    open();
    waitForInspections();
    answerGuard(QStringLiteral("admin-pass"), false);
    QTest::mouseClick(child<QPushButton>(cardOf(broken), "restore-backup"), Qt::LeftButton);
    // The failure arrives after the upgrade attempt, so it is awaited. The text is compared up to
    // the fixed sentence, and the underlying reason after it is left open.
    QTRY_VERIFY_WITH_TIMEOUT(
        snack(page).startsWith(
            QStringLiteral("Restore failed safely: Restore failed. The original ERP database was kept/restored. ")),
        20000);
    EXPECT_TRUE(snackIsError(page));
    // The helper may have reopened the original file, so the pointer is fetched again before the
    // rows are counted.
    db = &helper().database();
    EXPECT_TRUE(session->isSignedIn());
    // A depth of 2 shows that the user is still on the backup page and was not sent to sign in.
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE name = 'Original'")), 1);
    // The restore audit row belongs to a completed restore, so the kept database must contain
    // none.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'RESTORE_DATABASE'")), 0);
}

} // namespace
} // namespace erp::test
