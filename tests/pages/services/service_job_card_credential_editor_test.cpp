/*
 * Drives the login-details editor and the read-only summary of a job card against the fixture's
 * database, with details sealed by a cipher that takes its key from a session's secure store. A
 * test usually creates a card, writes or types its details, opens a widget on a card id and
 * category, then compares the fields, the summary lines, the snack bar or the table itself. The
 * category decides which fields appear, while the stored record is one per card and is shared
 * between categories. Widgets belong to the fixture's window, so a test that builds them on a
 * local session deletes them before that session goes.
 */
#include "pages/services/job_card_controls_fixture.h"

#include "database/service/service_job_card_credential_store.h"
#include "pages/services/service_job_card_credential_editor.h"
#include "pages/services/service_job_card_credential_summary.h"
#include "services/service/job_card_credential_cipher.h"
#include "support/find_child.h"
#include "widgets/job_card_credential_input_fields.h"
#include "widgets/pattern_lock_field.h"
#include "widgets/pattern_lock_geometry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

using Field = JobCardCredentialInputFields::Field;

// A secure store that counts its reads, to see whether a key was asked for.
class CountingSecureStore : public MemorySecureStore {
public:
    // Counts before delegating, so a lookup that finds nothing is counted too. Writes are not
    // counted, which lets a test fill the store first and still start from zero.
    std::optional<QString> read(const QString &key) override
    {
        ++reads;
        return MemorySecureStore::read(key);
    }
    int reads = 0;
};

// A Qt message handler is a plain function pointer and cannot carry state, so the messages land in
// this file-level list. The test that uses it clears it first.
QStringList captured;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured.append(message);
}

// One bullet for each UTF-16 unit, so the mask is as long as the text it hides: "dvr#77" becomes
// six bullets.
QString bullets(const QString &text)
{
    return QString(text.size(), QChar(0x2022));
}

class ServiceJobCardCredentialEditorTest : public JobCardControlsTest {
protected:
    // The base set-up has to come first, because creating the card needs the database it prepares.
    void SetUp() override
    {
        JobCardControlsTest::SetUp();
        card = newCard(cardValues(QStringLiteral("CCTV")));
    }

    // Writes straight through the credential store, without the editor. The owner decides whose
    // key seals the row; null means the fixture's own session.
    void store(qint64 cardId, const QString &category, const ServiceJobCardCredential &details,
               SessionContext *owner = nullptr)
    {
        ServiceJobCardCredentialStore(*db, JobCardCredentialCipher::instance(owner ? *owner : *session))
            .save(cardId, QStringLiteral("JC-%1").arg(cardId), category, details);
    }
    // Reads from the database again instead of asking the editor, so a test sees what was saved
    // and not what the fields still hold. Callers assert that a value is there before using it.
    std::optional<ServiceJobCardCredential> stored(qint64 cardId)
    {
        return ServiceJobCardCredentialStore(*db, JobCardCredentialCipher::instance(*session)).load(cardId);
    }
    // Counts the rows of all cards, so zero means that nothing is stored for anyone, not just for
    // the card under test.
    qint64 credentialRows() const
    {
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM service_job_card_credentials")).toLongLong();
    }

    // Replaces the editor pointer without deleting the earlier widget, which stays with the
    // window. The card is set only after the widget is in the layout.
    ServiceJobCardCredentialEditor *openEditor(qint64 cardId, const QString &category, SessionContext *owner = nullptr)
    {
        editor = new ServiceJobCardCredentialEditor(owner ? *owner : *session, *db, window.get());
        layout->addWidget(editor);
        editor->setJobCard(cardId, category);
        // Lets the pending layout and show events run, since later clicks depend on the real size
        // of the widgets.
        QApplication::processEvents();
        return editor;
    }
    // Unlike the editor, the summary receives its card in the constructor, so no separate
    // setJobCard call is needed for the first read.
    ServiceJobCardCredentialSummary *openSummary(qint64 cardId, const QString &category,
                                                 SessionContext *owner = nullptr)
    {
        summary = new ServiceJobCardCredentialSummary(owner ? *owner : *session, *db, cardId, category, window.get());
        layout->addWidget(summary);
        QApplication::processEvents();
        return summary;
    }

    // Enters points as a user would, opening the pattern area first if it is hidden. Points are
    // added to what is already drawn: {1, 5, 9} followed by a second call with {6} gives 1, 5, 9,
    // 6.
    void tapPoints(const QList<int> &points)
    {
        PatternLockField *pattern = editor->fields()->patternField();
        if (pattern->isHidden())
            QTest::mouseClick(editor->fields()->patternRevealButton(), Qt::LeftButton);
        for (int point : points) {
            // The centre is worked out from the grid's present size on each tap, so it stays right
            // if the grid is resized in between.
            const QPointF centre = PatternLockGeometry(pattern->grid()->size(), pattern->isNarrow()).center(point);
            QTest::mouseClick(pattern->grid(), Qt::LeftButton, {}, centre.toPoint());
        }
    }
    QString text(Field which) const { return editor->fields()->text(which); }

    // Id of the CCTV card made in SetUp. Zero stands for a card that has not been saved yet.
    qint64 card = 0;
    // Neither pointer owns its widget; the window is the parent. After a delete the pointer
    // dangles until the next open call sets it.
    ServiceJobCardCredentialEditor *editor = nullptr;
    ServiceJobCardCredentialSummary *summary = nullptr;
};

// Details are stored for the card on purpose, so the empty result comes from the category and not
// from a lack of data.
TEST_F(ServiceJobCardCredentialEditorTest, ACategoryWithoutLoginsShowsAndReadsNothing)
{
    ServiceJobCardCredential details;
    details.username = QStringLiteral("admin");
    store(card, QStringLiteral("CCTV"), details);
    // A second session over a copy of the key: its cipher has read nothing yet.
    auto counting = std::make_shared<CountingSecureStore>();
    // With the same entries, the second session can open the row that the first one sealed, which
    // the CCTV half of the test relies on.
    for (auto it = secureStore->entries().cbegin(); it != secureStore->entries().cend(); ++it)
        counting->write(it.key(), it.value());
    std::unique_ptr<SessionContext> other = makeSession(counting);

    openEditor(card, QStringLiteral("App & Web Development"), other.get());
    openSummary(card, QStringLiteral("App & Web Development"), other.get());
    EXPECT_FALSE(editor->isShowingFields());
    EXPECT_FALSE(summary->hasRead());
    EXPECT_TRUE(summary->lines().isEmpty());
    // Zero reads shows that the widgets stop before asking for the key, instead of fetching the
    // details and hiding them.
    EXPECT_EQ(counting->reads, 0);

    // The same card as CCTV does read, through the same store.
    editor->setJobCard(card, QStringLiteral("CCTV"));
    summary->setJobCard(card, QStringLiteral("CCTV"));
    EXPECT_GT(counting->reads, 0);
    EXPECT_EQ(summary->lines(), QStringList{QStringLiteral("DVR / NVR User ID: admin")});
    // Both widgets were built on the second session, a local that ends with this body, while their
    // window lives on in the fixture. They therefore have to go first.
    delete editor;
    delete summary;
}

TEST_F(ServiceJobCardCredentialEditorTest, AMobilePatternShowsMaskedUntilRevealed)
{
    const qint64 mobile = newCard(cardValues(QStringLiteral("Mobile")));
    ServiceJobCardCredential details;
    details.pattern = {2, 5, 8, 6};
    store(mobile, QStringLiteral("Mobile"), details);

    openEditor(mobile, QStringLiteral("Mobile"));
    EXPECT_TRUE(editor->isShowingFields());
    EXPECT_TRUE(text(Field::MobilePin).isEmpty());
    EXPECT_EQ(editor->pattern(), (QList<int>{2, 5, 8, 6}));
    EXPECT_EQ(editor->fields()->patternField()->points(), (QList<int>{2, 5, 8, 6}));

    openSummary(mobile, QStringLiteral("Mobile"));
    // The mask covers the whole line after the label, with arrows, spaces and the START and END
    // note, so 32 bullets appear and not just one for each of the four points.
    const QString revealed = QStringLiteral("2 → 5 → 8 → 6  (START 2 • END 6)");
    EXPECT_EQ(summary->lines(), QStringList{QStringLiteral("Pattern: ") + bullets(revealed)});
    QToolButton *reveal = summary->revealButton(0);
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->toolTip(), QStringLiteral("Show"));
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(summary->lines(), QStringList{QStringLiteral("Pattern: ") + revealed});
    // The button is fetched again and the earlier pointer is not reused, so the check holds even
    // if the click rebuilt the row.
    EXPECT_EQ(summary->revealButton(0)->toolTip(), QStringLiteral("Hide"));
    QTest::mouseClick(summary->revealButton(0), Qt::LeftButton);
    EXPECT_EQ(summary->lines(), QStringList{QStringLiteral("Pattern: ") + bullets(revealed)});
}

TEST_F(ServiceJobCardCredentialEditorTest, TheSummaryListsOnlyWhatIsThereAndMasksEachSecretOnItsOwn)
{
    struct Case {
        const char *name;
        QString category;
        ServiceJobCardCredential details;
        QStringList masked;
        // Lines expected after clicking the button of row 1. Empty means the case has no secret,
        // and the click is skipped.
        QStringList revealedFirst;
    };
    ServiceJobCardCredential onlyLogin;
    onlyLogin.cctvMobileLoginId = QStringLiteral("cam-app-01");
    // Two secrets in one record: revealing the recorder password must leave the video password
    // masked.
    ServiceJobCardCredential recorder;
    recorder.username = QStringLiteral("admin");
    recorder.password = QStringLiteral("dvr#77");
    recorder.videoEncryptionPassword = QStringLiteral("ABCDEF");
    ServiceJobCardCredential laptop;
    laptop.username = QStringLiteral("ravi");
    laptop.password = QStringLiteral("pc-pass");
    const QList<Case> cases{
        {"only the CCTV app login id",
         QStringLiteral("CCTV"),
         onlyLogin,
         {QStringLiteral("Mobile Login ID: cam-app-01")},
         {}},
        {"recorder login",
         QStringLiteral("CCTV"),
         recorder,
         {QStringLiteral("DVR / NVR User ID: admin"),
          QStringLiteral("DVR / NVR Password: ") + bullets(QStringLiteral("dvr#77")),
          QStringLiteral("Video Encryption View Password: ") + bullets(QStringLiteral("ABCDEF"))},
         {QStringLiteral("DVR / NVR User ID: admin"), QStringLiteral("DVR / NVR Password: dvr#77"),
          QStringLiteral("Video Encryption View Password: ") + bullets(QStringLiteral("ABCDEF"))}},
        {"laptop login",
         QStringLiteral("Computer & Laptop"),
         laptop,
         {QStringLiteral("Computer / Laptop Login ID: ravi"),
          QStringLiteral("Computer / Laptop Password: ") + bullets(QStringLiteral("pc-pass"))},
         {QStringLiteral("Computer / Laptop Login ID: ravi"), QStringLiteral("Computer / Laptop Password: pc-pass")}},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const qint64 id = newCard(cardValues(item.category));
        store(id, item.category, item.details);
        openSummary(id, item.category);
        EXPECT_EQ(summary->lines(), item.masked);
        // Row 0 is a plain login id in each case, so it must offer no reveal button.
        EXPECT_EQ(summary->revealButton(0), nullptr);
        if (!item.revealedFirst.isEmpty()) {
            QTest::mouseClick(summary->revealButton(1), Qt::LeftButton);
            EXPECT_EQ(summary->lines(), item.revealedFirst);
        }
        // Removes this case's summary before the next one is opened in the same window.
        delete summary;
    }
}

// The record has one password slot that different categories show under different fields. A value
// saved as the recorder password therefore appears as the mobile PIN, while the user name has no
// mobile field and stays out of sight.
TEST_F(ServiceJobCardCredentialEditorTest, DetailsStoredForAnotherCategoryFillOnlyWhatTheCardShows)
{
    ServiceJobCardCredential details;
    details.username = QStringLiteral("admin");
    details.password = QStringLiteral("dvr#77");
    details.videoEncryptionPassword = QStringLiteral("ABCDEF");
    details.cctvMobileLoginId = QStringLiteral("cam-app-01");
    details.cctvMobileLoginPassword = QStringLiteral("app-pass");
    details.pattern = {1, 2, 3, 6};
    store(card, QStringLiteral("CCTV"), details);

    openEditor(card, QStringLiteral("Mobile"));
    EXPECT_EQ(text(Field::MobilePin), QStringLiteral("dvr#77"));
    for (Field other : {Field::DvrUserId, Field::DvrPassword, Field::VideoPassword, Field::CctvMobileLoginId,
                        Field::CctvMobileLoginPassword, Field::ComputerLoginId, Field::ComputerPassword})
        EXPECT_TRUE(text(other).isEmpty());
    // The pattern is carried over as well, although it was saved under CCTV.
    EXPECT_EQ(editor->pattern(), (QList<int>{1, 2, 3, 6}));
}

TEST_F(ServiceJobCardCredentialEditorTest, ALaptopCardSavesItsLoginAndDropsTheCctvFieldsItStillHolds)
{
    openEditor(card, QStringLiteral("CCTV"));
    retype(editor->fields()->field(Field::DvrUserId), QStringLiteral("recorder-admin"));
    retype(editor->fields()->field(Field::VideoPassword), QStringLiteral("VIDEO1"));
    // The card id stays the same and only the category changes, so the CCTV values typed above
    // have not been saved when the laptop fields appear.
    editor->setJobCard(card, QStringLiteral("Computer & Laptop"));
    retype(editor->fields()->field(Field::ComputerLoginId), QStringLiteral("ravi"));
    retype(editor->fields()->field(Field::ComputerPassword), QStringLiteral("pc-pass"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

    EXPECT_EQ(snack(), QStringLiteral("Job Card login details saved."));
    EXPECT_FALSE(snackIsError());
    EXPECT_EQ(SnackBar::current(window.get())->durationMs(), 4000);
    const std::optional<ServiceJobCardCredential> saved = stored(card);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->username, QStringLiteral("ravi"));
    EXPECT_EQ(saved->password, QStringLiteral("pc-pass"));
    // The video password was typed under CCTV, so an empty value here shows that saving takes only
    // the fields of the current category.
    EXPECT_TRUE(saved->videoEncryptionPassword.isEmpty());
    EXPECT_TRUE(saved->cctvMobileLoginId.isEmpty());
    // Sealed on disk: the typed password is not in the row.
    const Row row =
        db->rawQuery(QStringLiteral("SELECT * FROM service_job_card_credentials WHERE job_card_id = ?"), {card})
            .value(0);
    // Checks each column as text. An empty row would pass unnoticed, but the assertion above has
    // already shown that the card has details.
    for (const QVariant &value : row)
        EXPECT_FALSE(value.toString().contains(QStringLiteral("pc-pass")));
    EXPECT_FALSE(editor->isSaving());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
}

// Follows one card through a refused save, a good save and a save that removes the row.
TEST_F(ServiceJobCardCredentialEditorTest, SavingChecksThePatternAndEmptyFieldsRemoveTheDetails)
{
    const qint64 mobile = newCard(cardValues(QStringLiteral("Mobile")));
    openEditor(mobile, QStringLiteral("Mobile"));
    retype(editor->fields()->field(Field::MobilePin), QStringLiteral("4321"));
    tapPoints({1, 5, 9});
    EXPECT_EQ(editor->pattern(), (QList<int>{1, 5, 9}));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Pattern must contain at least 4 points."));
    EXPECT_TRUE(snackIsError());
    // The PIN was valid, yet it is not stored either: a pattern that is too short turns down the
    // whole save.
    EXPECT_EQ(credentialRows(), 0);

    // The refused pattern is still drawn, so one more tap brings it from three points to the
    // required four.
    tapPoints({6});
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Job Card login details saved."));
    ASSERT_TRUE(stored(mobile).has_value());
    EXPECT_EQ(stored(mobile)->pattern, (QList<int>{1, 5, 9, 6}));
    EXPECT_EQ(stored(mobile)->password, QStringLiteral("4321"));

    // Both the PIN and the pattern must be emptied, since either one alone would still be
    // something to store.
    retype(editor->fields()->field(Field::MobilePin), QString());
    test::child<QPushButton>(editor->fields()->patternField(), "pattern-clear")->click();
    EXPECT_TRUE(editor->pattern().isEmpty());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Job Card login details saved."));
    // The row is deleted and not kept with blank values, although the message is the same as for
    // an ordinary save.
    EXPECT_EQ(credentialRows(), 0);
}

TEST_F(ServiceJobCardCredentialEditorTest, AnUnsavedCardShowsTheFieldsButSavesNothing)
{
    openEditor(0, QStringLiteral("CCTV"));
    EXPECT_TRUE(editor->isShowingFields());
    EXPECT_FALSE(editor->saveButton()->isHidden());
    retype(editor->fields()->field(Field::DvrUserId), QStringLiteral("admin"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Saving with card id 0 ends silently: neither a success nor an error message appears.
    EXPECT_TRUE(snack().isEmpty());
    EXPECT_EQ(credentialRows(), 0);
}

TEST_F(ServiceJobCardCredentialEditorTest, AnotherCardOrClosingEmptiesTheFieldsAtOnce)
{
    ServiceJobCardCredential details;
    details.username = QStringLiteral("admin");
    details.password = QStringLiteral("dvr#77");
    store(card, QStringLiteral("CCTV"), details);
    // The second card has the same category, so the fields can only empty because the card
    // changed.
    const qint64 other = newCard(cardValues(QStringLiteral("CCTV")));
    openEditor(card, QStringLiteral("CCTV"));
    EXPECT_EQ(text(Field::DvrPassword), QStringLiteral("dvr#77"));

    // No events are processed before the checks, so the old values must be gone by the time the
    // call returns.
    editor->setJobCard(other, QStringLiteral("CCTV"));
    EXPECT_TRUE(text(Field::DvrUserId).isEmpty());
    EXPECT_TRUE(text(Field::DvrPassword).isEmpty());

    // Fills the fields again, so that clear() has something to remove.
    editor->setJobCard(card, QStringLiteral("CCTV"));
    EXPECT_EQ(text(Field::DvrUserId), QStringLiteral("admin"));
    editor->clear();
    EXPECT_TRUE(text(Field::DvrUserId).isEmpty());
    EXPECT_TRUE(text(Field::DvrPassword).isEmpty());
    EXPECT_FALSE(editor->isShowingFields());
}

TEST_F(ServiceJobCardCredentialEditorTest, DetailsThatCannotBeOpenedShowTheFailureAndNoFields)
{
    ServiceJobCardCredential details;
    details.password = QStringLiteral("dvr#77");
    store(card, QStringLiteral("CCTV"), details);
    // Another user's secure store holds another key.
    std::unique_ptr<SessionContext> stranger = makeSession();
    openEditor(card, QStringLiteral("CCTV"), stranger.get());
    EXPECT_TRUE(editor->loadError().startsWith(ServiceJobCardCredentialEditor::kLoadFailed));
    // The message is longer than its fixed opening, so a reason follows it.
    EXPECT_GT(editor->loadError().size(), ServiceJobCardCredentialEditor::kLoadFailed.size());
    EXPECT_FALSE(editor->isShowingFields());
    EXPECT_FALSE(editor->retryButton()->isHidden());
    EXPECT_TRUE(text(Field::DvrPassword).isEmpty());

    openSummary(card, QStringLiteral("CCTV"), stranger.get());
    EXPECT_TRUE(summary->lines().isEmpty());
    delete editor;
    delete summary;
}

// Takes the secrets through typing, saving, reloading and two failing reads while all Qt messages
// are captured.
TEST_F(ServiceJobCardCredentialEditorTest, LogOutputNeverHoldsTheSecrets)
{
    const QStringList secrets{QStringLiteral("dvr#77-secret"), QStringLiteral("VIDEO-secret-9"),
                              QStringLiteral("app-pass-secret")};
    captured.clear();
    // The earlier handler is kept and put back before the first check. No ASSERT may stand in
    // between, as its early return would leave the capturing handler installed.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    openEditor(card, QStringLiteral("CCTV"));
    retype(editor->fields()->field(Field::DvrPassword), secrets.at(0));
    retype(editor->fields()->field(Field::VideoPassword), secrets.at(1));
    retype(editor->fields()->field(Field::CctvMobileLoginPassword), secrets.at(2));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Going to the unsaved card and back makes the editor load from the database, so the text read
    // next is not just what was typed.
    editor->setJobCard(0, QStringLiteral("CCTV"));
    editor->setJobCard(card, QStringLiteral("CCTV"));
    const QString reloaded = text(Field::DvrPassword);
    std::unique_ptr<SessionContext> stranger = makeSession();
    // Built by hand, because openEditor would overwrite the pointer to the first editor.
    auto *failing = new ServiceJobCardCredentialEditor(*stranger, *db, window.get());
    failing->setJobCard(card, QStringLiteral("CCTV"));
    openSummary(card, QStringLiteral("CCTV"), stranger.get());
    const QString failure = failing->loadError();

    qInstallMessageHandler(previous);
    // Shows that the secrets really went through a save and a load; without that, their absence
    // from the log would prove little.
    EXPECT_EQ(reloaded, secrets.at(0));
    EXPECT_FALSE(failure.isEmpty());
    // The failed load and read were logged, without any value.
    const QString log = captured.join(QLatin1Char('\n'));
    // Finding these two lines also shows that the capture worked, so the checks below do not run
    // on an empty log.
    EXPECT_TRUE(log.contains(QStringLiteral("login details could not be loaded")));
    EXPECT_TRUE(log.contains(QStringLiteral("login summary could not be read")));
    for (const QString &secret : secrets) {
        EXPECT_FALSE(log.contains(secret));
        EXPECT_FALSE(failure.contains(secret));
        EXPECT_FALSE(snack().contains(secret));
    }
    delete failing;
    delete summary;
}

} // namespace
} // namespace erp::test
