/*
 * Drives the job card entries page by mouse and keyboard against the fake company server. A part
 * goes from the button through the product picker to a dialog, while labour opens its dialog
 * directly; saving posts the line, and the page then lists what the server answered. The tests
 * compare three things: the requests the server received, the rows on the page and the page's
 * counters of added lines. The helpers wait for dialogs to be really destroyed, because dialogs
 * are looked up as children of the page and an old one could be mistaken for the next.
 */
#include "pages/server/job_card_labour_dialog.h"
#include "pages/server/job_card_part_dialog.h"
#include "pages/server/server_job_card_entries_page.h"
#include "pages/server/server_record_picker_page.h"
#include "support/event_wait.h"

#include "server_job_card_fixture.h"

#include <QListView>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using Kind = FakeServerMasters::Kind;

// Starts each test with one stored card, JC-1, and its entries page open with no lines.
class ServerJobCardEntriesPageTest : public ServerJobCardFixture {
protected:
    void SetUp() override
    {
        // Has to run first: it attaches the fake masters and job cards to the server and signs in,
        // and the page below takes that session.
        ServerJobCardFixture::SetUp();
        cardId = jobCards.add(json{{"job_card_number", "JC-1"}, {"customer_name", "Ravi"}});
        stack->push(new QWidget); // the list
        // The fixed clock makes the created_at of posted lines predictable.
        page =
            new ServerJobCardEntriesPage(*config, session, cardId, QStringLiteral("JC-1"), OstrelApiClient(), clock());
        show(page);
    }

    // Taps "Add Part" and chooses the product named so in the picker;
    // answers the dialog that opens (none when the picker was left).
    JobCardPartDialog *addPart(const QString &productName)
    {
        click(child<QPushButton>(page, "job-card-add-part"));
        // The cast gives null when another page is on top. The helper returns a value, so it
        // cannot use ASSERT and has to report the failure and leave by itself.
        auto *picker = qobject_cast<ServerRecordPickerPage *>(stack->top());
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return nullptr;
        // Lets queued events run first, so that loading started from the event loop is under way
        // before the wait asks whether it has ended.
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([picker] { return !picker->isLoading(); }));
        // An empty name stands for going back without a choice. The lookup still runs, so a dialog
        // opened by mistake would be returned and noticed by the caller.
        if (productName.isEmpty()) {
            stack->back();
            QCoreApplication::processEvents();
            return page->findChild<JobCardPartDialog *>();
        }
        auto *rows = child<QListView>(picker, "picker-list");
        // Takes the first row whose display text equals the name. Without a match nothing is
        // clicked, and the wait for the dialog below fails the test.
        for (int row = 0; row < rows->model()->rowCount(); ++row) {
            const QModelIndex index = rows->model()->index(row, 0);
            if (index.data().toString() == productName) {
                // The click goes to the viewport because visualRect() is in viewport coordinates.
                // The list is not scrolled, so the wanted row has to be in view.
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualRect(index).center());
                break;
            }
        }
        EXPECT_TRUE(erp::test::eventually([this] { return page->findChild<JobCardPartDialog *>() != nullptr; }));
        return page->findChild<JobCardPartDialog *>();
    }

    // Needs no waiting, unlike addPart(): the dialog has to exist as soon as the click returns.
    JobCardLabourDialog *addLabour()
    {
        click(child<QPushButton>(page, "job-card-add-labour"));
        return child<JobCardLabourDialog>(page, "job-card-labour-dialog");
    }

    // Presses Save and waits until the dialog is idle or closed.
    static void save(JobCardLineDialog *dialog)
    {
        // A successful save closes and deletes the dialog, so a plain pointer could dangle during
        // the wait. The guarded pointer turns null instead, which counts as finished.
        QPointer<JobCardLineDialog> watched(dialog);
        click(child<QPushButton>(dialog, "line-dialog-save"));
        EXPECT_TRUE(erp::test::eventually([watched] { return !watched || !watched->isSaving(); }));
        QCoreApplication::processEvents();
        // A dialog that closed is gone before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void closeDialog(JobCardLineDialog *dialog)
    {
        // Waits for destruction, not just for hiding, so the caller's pointer is invalid
        // afterwards.
        QPointer<JobCardLineDialog> watched(dialog);
        click(child<QPushButton>(dialog, "line-dialog-cancel"));
        EXPECT_TRUE(erp::test::eventually([watched] { return !watched; })) << "the dialog stayed";
    }

    // Title, quantity and amount of each listed row of one kind.
    QList<QStringList> rows(const char *name) const
    {
        QList<QStringList> shown;
        // Rows come in the order findChildren() yields them, and the tests compare that with the
        // order in which the lines were saved.
        for (QFrame *row : page->findChildren<QFrame *>(QString::fromLatin1(name))) {
            shown.append({child<QLabel>(row, "line-title")->text(), child<QLabel>(row, "line-quantity")->text(),
                          child<QLabel>(row, "line-amount")->text()});
        }
        return shown;
    }

    QList<FakeRequest> linePosts(const char *kind) const
    {
        // Counts requests that reached the server, including ones it refused, so it can differ
        // from the number of stored lines. The kind is the last path segment, "parts" or "labour".
        return posts(QStringLiteral("api/v1/job-cards/%1/").arg(cardId) + QLatin1String(kind));
    }

    qint64 cardId = 0;
    ServerJobCardEntriesPage *page = nullptr;
};

TEST_F(ServerJobCardEntriesPageTest, ShowsTheCreatedCardAndNoLinesYet)
{
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Job Card JC-1"));
    EXPECT_TRUE(child<QFrame>(page, "job-card-created")->isVisible());
    // Headings stay hidden while their list is empty.
    EXPECT_FALSE(child<QLabel>(page, "job-card-parts-heading")->isVisible());
    EXPECT_FALSE(child<QLabel>(page, "job-card-labour-heading")->isVisible());
}

TEST_F(ServerJobCardEntriesPageTest, PartQuantitiesAndRatesAreChecked)
{
    masters.add(Kind::products, json{{"name", "CCTV Camera"}, {"sale_price", 250}, {"purchase_price", 180.5}});
    // Quantity must be a whole number above zero; a rate of zero is allowed, an empty or negative
    // one is not. The last row shows the rounding order: 33.375 becomes 33.38 first, and 3 x 33.38
    // is 100.14, whereas rounding the raw product 100.125 would give 100.13.
    const struct {
        const char *quantity;
        const char *rate;
        bool sent;
        json amount;
    } cases[] = {
        {"1.5", "250", false, json()}, {"1", "-1", false, json()},  {"0", "250", false, json()},
        {"1", "", false, json()},      {"2", "0", true, json(0.0)}, {"3", "33.375", true, json(100.14)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " x " + c.rate);
        JobCardPartDialog *dialog = addPart(QStringLiteral("CCTV Camera"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(child<QLabel>(dialog, "line-dialog-title")->text(), QStringLiteral("Add CCTV Camera"));
        // Checked on each pass, so values typed into an earlier dialog must not carry over into a
        // new one.
        EXPECT_EQ(child<QLineEdit>(dialog, "part-quantity")->text(), QStringLiteral("1"));
        EXPECT_EQ(child<QLineEdit>(dialog, "part-rate")->text(), QStringLiteral("250.0"));
        type(child<QLineEdit>(dialog, "part-quantity"), QString::fromLatin1(c.quantity));
        type(child<QLineEdit>(dialog, "part-rate"), QString::fromLatin1(c.rate));
        // Earlier rows may already have posted, so only the difference from this count says what
        // this save did.
        const qsizetype before = linePosts("parts").size();
        save(dialog);
        // A local refusal sends nothing and leaves the dialog open, which is why it has to be
        // closed here before the next row opens another.
        if (!c.sent) {
            EXPECT_EQ(child<QLabel>(dialog, "line-dialog-error")->text(),
                      QStringLiteral("Enter valid quantity and rate."));
            EXPECT_EQ(linePosts("parts").size(), before);
            closeDialog(dialog);
            continue;
        }
        ASSERT_EQ(linePosts("parts").size(), before + 1);
        // From here only the recorded request is read, as the dialog is closed after a successful
        // save.
        const json body = linePosts("parts").last().json();
        EXPECT_EQ(body["amount"], c.amount);
        // The cost comes from the product's purchase price and does not follow the typed rate,
        // which is 0 or 33.375 in the rows that get here.
        EXPECT_EQ(body["cost_price"], json(180.5));
        EXPECT_EQ(body["product_name"], json("CCTV Camera"));
        EXPECT_EQ(body["created_at"], json("2026-03-30T22:15:30.123"));
        EXPECT_EQ(body["serial_ids"], json::array());
    }
    // Only the two accepted saves left a row, in the order they were made.
    EXPECT_EQ(
        rows("job-card-part-row"),
        QList<QStringList>({{QStringLiteral("CCTV Camera"), QStringLiteral("Qty 2"), QStringLiteral("₹0.00")},
                            {QStringLiteral("CCTV Camera"), QStringLiteral("Qty 3"), QStringLiteral("₹100.14")}}));
    EXPECT_EQ(jobCards.parts(cardId).size(), 2);
    EXPECT_TRUE(child<QLabel>(page, "job-card-parts-heading")->isVisible());
}

TEST_F(ServerJobCardEntriesPageTest, AProductWithoutPricesSendsZeroCostAndStartsAtZeroRate)
{
    masters.add(Kind::products, json{{"name", "Cable"}});
    JobCardPartDialog *dialog = addPart(QStringLiteral("Cable"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QLineEdit>(dialog, "part-rate")->text(), QStringLiteral("0.0"));
    // Saves the untouched defaults, quantity 1 and rate 0.0, which are valid because a zero rate
    // is allowed.
    save(dialog);
    ASSERT_EQ(linePosts("parts").size(), 1);
    EXPECT_EQ(linePosts("parts").first().json()["cost_price"], json(0.0));
}

TEST_F(ServerJobCardEntriesPageTest, LabourDescriptionQuantityAndAmountAreChecked)
{
    // A description of blanks counts as empty, and " Cabling " is trimmed. The amount is per unit
    // and rounded before multiplying: 66.625 becomes 66.63, and 3 x 66.63 is 199.89, not the
    // 199.88 that rounding 199.875 would give.
    const struct {
        const char *description;
        const char *quantity;
        const char *amount;
        bool sent;
    } cases[] = {
        {"   ", "1", "100", false},  {"Cabling", "1.5", "100", false}, {"Cabling", "1", "-1", false},
        {"Cabling", "1", "", false}, {"Fitting", "2", "0", true},      {" Cabling ", "3", "66.625", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("'") + c.description + "' " + c.quantity + " x " + c.amount);
        JobCardLabourDialog *dialog = addLabour();
        EXPECT_EQ(child<QLabel>(dialog, "line-dialog-title")->text(), QStringLiteral("Add Labour"));
        EXPECT_EQ(child<QLineEdit>(dialog, "labour-amount")->text(), QStringLiteral("0"));
        type(child<QLineEdit>(dialog, "labour-description"), QString::fromLatin1(c.description));
        type(child<QLineEdit>(dialog, "labour-quantity"), QString::fromLatin1(c.quantity));
        type(child<QLineEdit>(dialog, "labour-amount"), QString::fromLatin1(c.amount));
        const qsizetype before = linePosts("labour").size();
        save(dialog);
        if (!c.sent) {
            EXPECT_EQ(child<QLabel>(dialog, "line-dialog-error")->text(),
                      QStringLiteral("Enter description, quantity and amount."));
            EXPECT_EQ(linePosts("labour").size(), before);
            closeDialog(dialog);
            continue;
        }
        EXPECT_EQ(linePosts("labour").size(), before + 1);
    }
    EXPECT_EQ(rows("job-card-labour-row"),
              QList<QStringList>({{QStringLiteral("Fitting"), QStringLiteral("Qty 2"), QStringLiteral("₹0.00")},
                                  {QStringLiteral("Cabling"), QStringLiteral("Qty 3"), QStringLiteral("₹199.89")}}));
    EXPECT_EQ(linePosts("labour").last().json()["total"], json(199.89));
    // Two of the six attempts were sent and stored; refused ones do not count.
    EXPECT_EQ(page->labourAdded(), 2);
}

TEST_F(ServerJobCardEntriesPageTest, CancellingThePickerOrADialogAddsNothing)
{
    masters.add(Kind::products, json{{"name", "CCTV Camera"}, {"sale_price", 250}});
    EXPECT_EQ(addPart(QString()), nullptr) << "leaving the picker opens no dialog";
    // Going back from the picker must uncover this same page, as addPart() presses its button
    // again next.
    EXPECT_EQ(stack->top(), page);
    JobCardPartDialog *part = addPart(QStringLiteral("CCTV Camera"));
    ASSERT_NE(part, nullptr);
    closeDialog(part);
    closeDialog(addLabour());
    EXPECT_EQ(page->partsAdded(), 0);
    EXPECT_EQ(page->labourAdded(), 0);
    EXPECT_TRUE(rows("job-card-part-row").isEmpty());
    EXPECT_TRUE(linePosts("parts").isEmpty());
    EXPECT_TRUE(linePosts("labour").isEmpty());
}

TEST_F(ServerJobCardEntriesPageTest, RowsShowWhatTheServerStored)
{
    masters.add(Kind::products, json{{"name", "CCTV Camera"}, {"sale_price", 250}});
    const QString parts = QStringLiteral("api/v1/job-cards/%1/parts").arg(cardId);
    // The reply differs from what is sent on purpose: it has no product name, and its amount is
    // the text "125.5" while the dialog posts 1 x 250. A blank title and ₹125.50 in the row prove
    // that it is built from the reply.
    server->answerOnce("POST", parts, FakeAnswer::json(201, json{{"id", 90}, {"quantity", 1}, {"amount", "125.5"}}));
    JobCardPartDialog *dialog = addPart(QStringLiteral("CCTV Camera"));
    ASSERT_NE(dialog, nullptr);
    save(dialog);
    EXPECT_EQ(rows("job-card-part-row"),
              QList<QStringList>({{QString(), QStringLiteral("Qty 1"), QStringLiteral("₹125.50")}}));
}

TEST_F(ServerJobCardEntriesPageTest, ServerFailuresStayInTheDialog)
{
    masters.add(Kind::products, json{{"name", "CCTV Camera"}, {"sale_price", 250}});
    const QString parts = QStringLiteral("api/v1/job-cards/%1/parts").arg(cardId);
    const QString labour = QStringLiteral("api/v1/job-cards/%1/labour").arg(cardId);
    // The uncertain flag separates two kinds of failure. After a 403 or 409 the server has
    // refused, so Save may be pressed again. After a 503, or a 201 without an id, the line may
    // have been stored, so a second save could duplicate it.
    const struct {
        const char *name;
        bool part;
        FakeAnswer answer;
        QString message;
        bool uncertain;
    } cases[] = {
        {"part not allowed", true, FakeAnswer::detail(403, "no"),
         QStringLiteral("This ERP user is not allowed to save server job card part."), false},
        {"labour not allowed", false, FakeAnswer::detail(403, "no"),
         QStringLiteral("This ERP user is not allowed to save server job card labour."), false},
        {"part refused", true, FakeAnswer::detail(409, "Job card is closed"), QStringLiteral("Job card is closed"),
         false},
        {"part server fault", true, FakeAnswer::detail(503, "down"),
         QStringLiteral("Server job card part request failed with HTTP 503. Save outcome is uncertain. Check server "
                        "records before resubmitting."),
         true},
        {"labour stored without an id", false, FakeAnswer::json(201, json{{"ok", true}}),
         QStringLiteral("Labour save result could not be confirmed. Do not resubmit until the Job Card is checked."),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Queued for a single POST to this path, so a row's answer is used up by its own save.
        server->answerOnce("POST", c.part ? parts : labour, c.answer);
        // The two dialogs are different classes, so one branch is cast to the common base to give
        // the conditional expression a single type.
        JobCardLineDialog *dialog =
            c.part ? static_cast<JobCardLineDialog *>(addPart(QStringLiteral("CCTV Camera"))) : addLabour();
        ASSERT_NE(dialog, nullptr);
        // Labour opens without a description and would be refused locally, so the prepared answer
        // would never be used. A part's defaults are already valid.
        if (!c.part)
            type(child<QLineEdit>(dialog, "labour-description"), QStringLiteral("Fitting"));
        const qsizetype before = linePosts(c.part ? "parts" : "labour").size();
        save(dialog);
        EXPECT_EQ(child<QLabel>(dialog, "line-dialog-error")->text(), c.message);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        auto *saveButton = child<QPushButton>(dialog, "line-dialog-save");
        EXPECT_EQ(saveButton->isEnabled(), !c.uncertain);
        EXPECT_TRUE(child<QPushButton>(dialog, "line-dialog-cancel")->isEnabled());
        if (c.uncertain) {
            // Calls the slot directly, because a click on the disabled button would prove nothing
            // about the dialog's own guard.
            dialog->_save(); // cannot go a second time
            ASSERT_TRUE(drainEvents());
            EXPECT_FALSE(dialog->isSaving());
            // The one extra request is the first save; the direct call must not add another.
            EXPECT_EQ(linePosts(c.part ? "parts" : "labour").size(), before + 1);
        }
        closeDialog(dialog);
    }
    // Uncertain outcomes do not count as added either, and no row is shown for them.
    EXPECT_EQ(page->partsAdded(), 0);
    EXPECT_EQ(page->labourAdded(), 0);
    EXPECT_TRUE(rows("job-card-part-row").isEmpty());
    EXPECT_TRUE(rows("job-card-labour-row").isEmpty());
}

TEST_F(ServerJobCardEntriesPageTest, WhileSavingTheDialogCannotBeLeftOrChanged)
{
    // Without an answer the request stays pending, which leaves time to examine the saving state
    // before it times out.
    server->answerOnce("POST", QStringLiteral("api/v1/job-cards/%1/labour").arg(cardId), FakeAnswer::noAnswer());
    JobCardLabourDialog *dialog = addLabour();
    type(child<QLineEdit>(dialog, "labour-description"), QStringLiteral("Fitting"));
    // Clicks directly instead of using save(), which would wait until the saving state is over.
    click(child<QPushButton>(dialog, "line-dialog-save"));
    EXPECT_TRUE(dialog->isSaving());
    EXPECT_EQ(child<QPushButton>(dialog, "line-dialog-save")->text(), QStringLiteral("Saving…"));
    EXPECT_FALSE(child<QPushButton>(dialog, "line-dialog-cancel")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(dialog, "labour-description")->isEnabled());
    // Escape normally rejects a dialog, so it has to be ignored while the request is pending.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(erp::test::eventually([dialog] { return !dialog->isSaving(); }));
    EXPECT_TRUE(dialog->isLocked()) << "a time-out leaves the outcome unknown";
    // Locked blocks another save but not leaving: Cancel works again once the request has ended.
    closeDialog(dialog);
    EXPECT_EQ(page->labourAdded(), 0);
}

} // namespace
} // namespace erp::test
