/*
 * Drives the job card form through its save button and checks what reaches the database, the
 * notice and the fixture's recorder. Every test opens a form, fills it and saves; the first
 * successful save creates a card that the form then holds, so another save on the same form takes
 * the update path. Several tests rest on that order and compare the held id, row counts or notices
 * between the two saves. Links, prints and previews end in the recorder, whose prepared answers
 * decide whether the form learns of success or failure.
 */
#include "pages/services/job_card_form_fixture.h"

#include "database/schema/store_table_schema.h"
#include "database/service/service_job_card_credential_store.h"
#include "models/service/job_card_confirmation_message.h"
#include "pages/services/service_invoice_page.h"
#include "services/service/job_card_credential_cipher.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "utils/row_value.h"
#include "widgets/entry/customer_choice_dialog.h"
#include "widgets/job_card_credential_input_fields.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>

namespace erp::test {
namespace {

using Field = JobCardCredentialInputFields::Field;

// Adds readers for what a save can leave behind. They read afresh on each call, so a value needed
// for comparison after a second save has to be kept by the test.
class JobCardFormSaveTest : public JobCardFormTest {
protected:
    // Gives 0 when the form holds no card, which lets a test take an id above 0 as proof that a
    // save took hold.
    qint64 heldId(ServiceJobCardPage *form) const
    {
        return form->heldJobCard() ? RowValue::integer(*form->heldJobCard(), QStringLiteral("id")) : 0;
    }
    // Reads through a new store with the session's cipher, so password and pattern come back as
    // typed; an empty optional means that no logins are stored for the card.
    std::optional<ServiceJobCardCredential> logins(qint64 cardId)
    {
        return ServiceJobCardCredentialStore(*db, JobCardCredentialCipher::instance(*session)).load(cardId);
    }
    // Counts over all cards, because the pattern matches only the start of the note. An expected
    // count of 1 therefore needs a database in which no other card took an advance.
    qint64 advanceReceipts() const
    {
        return count(
            QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE notes LIKE 'Service Job Card Advance%'"));
    }
};

TEST_F(JobCardFormSaveTest, TheFirstSaveCreatesAndEveryLaterSaveUpdatesTheSameCard)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    EXPECT_EQ(test::child<QPushButton>(form, "save-job-card")->text(), QStringLiteral("SAVE JOB CARD"));
    save(form);
    EXPECT_EQ(notice(form), QStringLiteral("Job Card JC-CCTV001 saved successfully."));
    EXPECT_EQ(test::child<QPushButton>(form, "save-job-card")->text(), QStringLiteral("UPDATE JOB CARD"));
    EXPECT_EQ(test::child<QLabel>(form, "job-card-number")->text(), QStringLiteral("JC-CCTV001"));
    EXPECT_TRUE(test::child<CustomerEntryFields>(form, "customer-fields")->nameField()->isReadOnly());
    // Kept from the first save: the same id and a card count of 1 afterwards are what tell an
    // update from a second insert.
    const qint64 id = heldId(form);
    ASSERT_GT(id, 0);
    // The recorder hears of updates too, hence 1 entry here and 2 after the second save.
    EXPECT_EQ(recorded->saved.size(), 1);

    type(test::child<QLineEdit>(form, "technician"), QStringLiteral("Suresh"));
    save(form);
    EXPECT_EQ(notice(form), QStringLiteral("Job Card JC-CCTV001 updated successfully."));
    EXPECT_EQ(heldId(form), id);
    EXPECT_EQ(cards(), 1);
    // One customer comes from the fixture and one from the first save; 3 would mean that the
    // update created the customer again.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT technician FROM service_job_cards WHERE id = ?"), {id}).toString(),
              QStringLiteral("Suresh"));
    EXPECT_EQ(recorded->saved.size(), 2);
}

// What the form takes of a new customer is the customer's: the address and
// the city typed on the card land in the customer master, and the card's
// invoice bills to that address.
TEST_F(JobCardFormSaveTest, ANewCustomersAddressAndCityReachTheMasterAndTheCardsInvoice)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    type(test::child<QPlainTextEdit>(form, "customer-address"), QStringLiteral("4 Car Street"));
    // The city belongs to the further details, so they are opened before anything is typed there.
    QTest::mouseClick(test::child<QToolButton>(form, "more-customer-details"), Qt::LeftButton);
    type(test::child<QLineEdit>(form, "customer-city"), QStringLiteral("Thanjavur"));
    save(form);
    ASSERT_EQ(notice(form), QStringLiteral("Job Card JC-CCTV001 saved successfully."));
    // With no match, value(0) yields an empty row, so a missing customer shows as failed
    // comparisons below and not as an access past the end.
    const Row created =
        db->rawQuery(QStringLiteral("SELECT * FROM customers WHERE mobile = ?"), {QStringLiteral("9123456780")})
            .value(0);
    EXPECT_EQ(created.value(QStringLiteral("address")).toString(), QStringLiteral("4 Car Street"));
    EXPECT_EQ(created.value(QStringLiteral("city")).toString(), QStringLiteral("Thanjavur"));

    // Set up before the invoice page exists, because the question comes while that page opens and
    // a modal box waits until something answers it. The button is picked by its text.
    onDialog<QMessageBox>([](QMessageBox *question) {
        for (QAbstractButton *button : question->buttons()) {
            if (button->text() == QStringLiteral("GST Invoice"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    const Row card =
        db->rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ?"), {heldId(form)}).value(0);
    auto *invoice = new ServiceInvoicePage(*session, *db, stack, card);
    stack->push(invoice);
    // Loading and the question can end in either order, so the address is compared only once both
    // are over.
    ASSERT_TRUE(eventually([invoice] { return !invoice->isLoading() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(test::child<QLineEdit>(invoice, "address")->text(), QStringLiteral("4 Car Street"));
}

// A check of geometry: the form is scrolled to where an overlap is likeliest, then saved again,
// and no visible part of the buttons may lie under the snack bar.
TEST_F(JobCardFormSaveTest, TheSaveMessageLeavesTheDocumentButtonsFree)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    save(form);
    auto *previewButton = test::child<QPushButton>(form, "preview-job-card");
    ASSERT_NE(previewButton, nullptr);
    // Lets the layout take in the buttons that the first save brought up; positions read earlier
    // could be stale.
    QCoreApplication::processEvents();
    ASSERT_TRUE(previewButton->isVisible());

    // Scrolled down so that PREVIEW JOB CARD sits at the bottom of the window.
    QScrollArea *scroll = nullptr;
    // Climbs to the nearest scroll area; the loop ends with null if there is none, which the
    // assertion below reports.
    for (QWidget *at = previewButton->parentWidget(); at && !scroll; at = at->parentWidget())
        scroll = qobject_cast<QScrollArea *>(at);
    ASSERT_NE(scroll, nullptr);
    // The lower edge is taken in the coordinates of the scrolled content, which scrolling does not
    // change. With an edge at 900 and a viewport 600 high, the scroll bar goes to 308 and the edge
    // shows at 592, 8 pixels above the viewport's bottom.
    const int buttonBottom = previewButton->mapTo(scroll->widget(), QPoint(0, previewButton->height())).y();
    scroll->verticalScrollBar()->setValue(buttonBottom - scroll->viewport()->height() + 8);
    QCoreApplication::processEvents();

    save(form);
    const QString updated = QStringLiteral("Job Card JC-CCTV001 updated successfully.");
    // Waits for the update's own text, since the bar of the first save may still be on screen.
    ASSERT_TRUE(eventually([form, &updated] {
        const SnackBar *shown = SnackBar::current(form);
        return shown && shown->text() == updated;
    })) << "no snack bar told of the update";
    SnackBar *bar = SnackBar::current(form);
    ASSERT_TRUE(layoutSettled(bar));
    const QWidget *barWindow = bar->parentWidget();
    for (const char *name : {"save-job-card", "preview-job-card", "open-job-card", "print-job-card", "pdf-job-card"}) {
        auto *button = form->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // Only the part that the scroll area lets through counts; a button scrolled out of sight
        // has an empty region and is skipped.
        const QRect seen = button->visibleRegion().boundingRect();
        if (!button->isVisible() || seen.isEmpty())
            continue;
        // The bar's geometry is relative to its parent, so the button's visible part is mapped to
        // that same parent before the two are compared.
        const QRect onWindow(button->mapTo(barWindow, seen.topLeft()), seen.size());
        EXPECT_FALSE(bar->geometry().intersects(onWindow)) << name;
    }
}

TEST_F(JobCardFormSaveTest, AShortPatternIsRefusedBeforeAnythingIsWritten)
{
    ServiceJobCardPage *form = openForm();
    choose(test::child<QComboBox>(form, "service-category"), QStringLiteral("Mobile"));
    fillMinimal(form);
    // Three points are one short of the minimum of 4. The customer count of 1 below is the
    // fixture's own, so the refusal has to come before the new customer is stored as well.
    form->setPatternPoints({1, 2, 3});
    save(form);
    EXPECT_EQ(notice(form), QStringLiteral("Pattern must contain at least 4 points."));
    EXPECT_EQ(cards(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 1);

    // An empty pattern means none was given and passes, unlike one that is merely too short.
    form->setPatternPoints({});
    save(form);
    EXPECT_EQ(cards(), 1);
}

TEST_F(JobCardFormSaveTest, AMobileOfAnotherCustomerOpensTheChooserAndSavesNothing)
{
    ServiceJobCardPage *form = openForm();
    // The number is that of the fixture's customer while the name differs, so the form has to ask
    // which customer is meant.
    fillMinimal(form, QStringLiteral("Somebody Else"), QStringLiteral("9876543210"));
    save(form);
    CustomerChoiceDialog *chooser = form->findChild<CustomerChoiceDialog *>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(cards(), 0);
    // Takes the first entry offered. The last check expects the card to carry that stored
    // customer's id, whatever name was typed before.
    chooser->choose(0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->customerController()->isChosen());
    save(form);
    ASSERT_TRUE(form->heldJobCard().has_value()) << notice(form).toStdString();
    EXPECT_EQ(RowValue::integer(*form->heldJobCard(), QStringLiteral("customer_id")), customer);
}

TEST_F(JobCardFormSaveTest, LoginsAreSealedForTheirCategoryAndRemovedForOthers)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    type(test::child<JobCardCredentialInputFields>(form, "credential-fields")->field(Field::DvrUserId),
         QStringLiteral(" admin "));
    type(test::child<JobCardCredentialInputFields>(form, "credential-fields")->field(Field::DvrPassword),
         QStringLiteral(" p@ss "));
    form->setPatternPoints({1, 2, 3, 6});
    save(form);
    const qint64 id = heldId(form);
    const std::optional<ServiceJobCardCredential> stored = logins(id);
    ASSERT_TRUE(stored.has_value());
    // Blanks around a password are part of it and have to survive both the save and the reading
    // back.
    EXPECT_EQ(stored->password, QStringLiteral(" p@ss "));
    EXPECT_EQ(stored->pattern, (QList<int>{1, 2, 3, 6}));
    // Looks at the raw column, past the cipher: the typed password must not be readable there.
    EXPECT_FALSE(db->scalar(QStringLiteral("SELECT password_encrypted FROM service_job_card_credentials WHERE "
                                           "job_card_id = ?"),
                            {id})
                     .toString()
                     .contains(QStringLiteral("p@ss")));

    // Logins are not kept for this category, so the update has to delete the row that the first
    // save wrote.
    choose(test::child<QComboBox>(form, "service-category"), QStringLiteral("App & Web Development"));
    save(form);
    EXPECT_EQ(notice(form), QStringLiteral("Job Card JC-CCTV001 updated successfully."));
    EXPECT_FALSE(logins(id).has_value());
}

TEST_F(JobCardFormSaveTest, QuotationLinesBecomePartsAndLabourOnTheFirstSaveOnly)
{
    const qint64 product = addProduct(QStringLiteral("2MP Camera"), 10);
    // A line without an item_type becomes a part and one marked labour becomes labour. The bare
    // string is no map and is dropped, which leaves 2 of 3 entries.
    const QVariantList items{
        QVariantMap{{QStringLiteral("product_id"), product},
                    {QStringLiteral("product_name"), QStringLiteral("2MP Camera")},
                    {QStringLiteral("quantity"), 2},
                    {QStringLiteral("rate"), 1500.0}},
        QVariantMap{{QStringLiteral("item_type"), QStringLiteral("labour")},
                    {QStringLiteral("product_name"), QStringLiteral("Fitting")},
                    {QStringLiteral("quantity"), 1},
                    {QStringLiteral("rate"), 500.0}},
        QStringLiteral("not a line"),
    };
    // The estimate agrees with the lines: 2 x 1500 + 1 x 500 = 3500.
    ServiceJobCardPage *form = openForm({{QStringLiteral("customer_id"), customer},
                                         {QStringLiteral("product_or_project"), QStringLiteral("Shop cameras")},
                                         {QStringLiteral("estimate_amount"), 3500},
                                         {QStringLiteral("quotation_items"), items}});
    EXPECT_EQ(form->quotationItems().size(), 2);
    EXPECT_TRUE(test::child<CustomerEntryFields>(form, "customer-fields")->nameField()->isReadOnly());
    // Left in the entry without Enter or the add button; the save still has to take it as an item,
    // since a card without any is refused.
    type(test::child<QLineEdit>(form, "checklist-entry"), QStringLiteral("Install 2 cameras"));
    save(form);
    save(form);
    EXPECT_EQ(notice(form), QStringLiteral("Job Card JC-CCTV001 updated successfully."));
    const qint64 id = heldId(form);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM service_job_card_parts WHERE job_card_id = ?"), {id}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM service_job_card_labour WHERE job_card_id = ?"), {id}), 1);
    // Reads the stock as a plain number: 10 less 2 is 8. If the second save had added the lines
    // again, 6 would be left.
    EXPECT_EQ(count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {product}), 8);
}

TEST_F(JobCardFormSaveTest, AFailedLoginWriteKeepsTheCardAndTheRetryUpdatesIt)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    // The advance makes the first save book a receipt, so the count after the retry can show that
    // it was not booked twice.
    type(test::child<QLineEdit>(form, "estimate-amount"), QStringLiteral("1500"));
    type(test::child<QLineEdit>(form, "advance-amount"), QStringLiteral("500"));
    type(test::child<JobCardCredentialInputFields>(form, "credential-fields")->field(Field::DvrPassword),
         QStringLiteral("secret"));
    // A view where the login table belongs: every write to it fails.
    execute(*db, QStringLiteral("DROP TABLE IF EXISTS service_job_card_credentials"));
    execute(*db, QStringLiteral("CREATE VIEW service_job_card_credentials AS SELECT 0 AS job_card_id"));
    save(form);
    EXPECT_TRUE(notice(form).startsWith(
        QStringLiteral("Job Card JC-CCTV001 saved, but its login details could not be saved: ")))
        << notice(form).toStdString();
    // The notice ends with the error's text, which must not carry the typed password along.
    EXPECT_FALSE(notice(form).contains(QStringLiteral("secret")));
    // The card is held although its logins failed. That is what turns the retry into an update of
    // this card instead of a second one.
    ASSERT_TRUE(form->heldJobCard().has_value());
    EXPECT_EQ(test::child<QPushButton>(form, "save-job-card")->text(), QStringLiteral("UPDATE JOB CARD"));

    // The table back as every open makes it.
    execute(*db, QStringLiteral("DROP VIEW service_job_card_credentials"));
    // The view must be gone by this point, as the table takes the same name.
    db->transaction([](Transaction &txn) { StoreTableSchema::ensureJobCardCredentials(txn); });
    save(form);
    EXPECT_EQ(notice(form), QStringLiteral("Job Card JC-CCTV001 updated successfully."));
    EXPECT_EQ(cards(), 1);
    EXPECT_EQ(advanceReceipts(), 1);
    ASSERT_TRUE(logins(heldId(form)).has_value());
    EXPECT_EQ(logins(heldId(form))->password, QStringLiteral("secret"));
}

TEST_F(JobCardFormSaveTest, AnUpdateOfACardChangedElsewhereIsRefused)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    save(form);
    const qint64 id = heldId(form);
    // Writes past the form, as another window would. Moving updated_at along with the status
    // leaves the stored row different from the card the form holds.
    update(*db, QStringLiteral("service_job_cards"),
           map({{"job_status", QStringLiteral("Work in Process")},
                {"updated_at", QStringLiteral("2026-05-06T16:00:00.000")}}),
           QStringLiteral("id = ?"), {id});
    type(test::child<QLineEdit>(form, "technician"), QStringLiteral("Late change"));
    save(form);
    EXPECT_EQ(notice(form), QStringLiteral("Could not save Job Card: Bad state: This Job Card was changed after it "
                                           "was saved here. Open it from Job Card Management."));
    // The refusal must leave the row whole: the status set elsewhere stays and the late technician
    // is not written.
    const Row stored = db->rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id = ?"), {id}).first();
    EXPECT_EQ(stored.value(QStringLiteral("job_status")).toString(), QStringLiteral("Work in Process"));
    EXPECT_NE(stored.value(QStringLiteral("technician")).toString(), QStringLiteral("Late change"));
}

TEST_F(JobCardFormSaveTest, WhatsAppSendsTheSavedCardToTheCustomersNumber)
{
    struct Case {
        QString mobile;
        QString path;
        bool opened;
        QString notice;
    };
    // Ten digits get 91 in front, while the number typed with +91 and blanks already has it and
    // must not get it twice. The second case also has the link refused, which must lead to a
    // notice.
    const QList<Case> cases{
        {QStringLiteral("9123456780"), QStringLiteral("/919123456780"), true, QString()},
        {QStringLiteral("+91 91234 56781"), QStringLiteral("/919123456781"), false,
         QStringLiteral("Could not open WhatsApp.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mobile.toStdString());
        recorded->links.clear();
        recorded->linkAnswer = c.opened;
        ServiceJobCardPage *form = openForm();
        // The path's last digit, 0 or 1, keeps the two customers' names apart.
        fillMinimal(form, QStringLiteral("Meena ") + c.path.right(1), c.mobile);
        type(test::child<QLineEdit>(form, "estimate-amount"), QStringLiteral("1500"));
        type(test::child<QLineEdit>(form, "advance-amount"), QStringLiteral("500"));
        save(form);
        QTest::mouseClick(test::child<QPushButton>(form, "send-whats-app"), Qt::LeftButton);
        // The list was emptied at the start of the round, so the single entry is this click's
        // link.
        ASSERT_EQ(recorded->links.size(), 1);
        const QUrl link = recorded->links.first();
        EXPECT_EQ(link.path(), c.path);
        const QString text = QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        EXPECT_EQ(text, JobCardConfirmationMessage::text(QString(), *form->heldJobCard()));
        // 1500 estimated less 500 paid in advance leaves 1000.
        EXPECT_TRUE(text.contains(QStringLiteral("\nBalance Amount: ₹1000.00\n")));
        // An asterisk may stand in a query plainly or as %2A, so both pass; the blanks must be %20
        // in either form, not a plus sign.
        EXPECT_TRUE(link.toEncoded().contains("%2ASERVICE%20JOB%20CARD%2A") ||
                    link.toEncoded().contains("*SERVICE%20JOB%20CARD*"));
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(notice(form), c.notice);
        }
        stack->back();
    }
}

TEST_F(JobCardFormSaveTest, PrintAndPdfReportOnlyWhatHappened)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    save(form);
    recorded->printAnswer = false;
    QTest::mouseClick(test::child<QPushButton>(form, "print-job-card"), Qt::LeftButton);
    // The refused print still reaches the recorder, so the attempt counts while the success text
    // must not appear.
    EXPECT_EQ(recorded->printed.size(), 1);
    EXPECT_NE(notice(form), QStringLiteral("Job Card sent to printer."));
    recorded->printAnswer = true;
    QTest::mouseClick(test::child<QPushButton>(form, "print-job-card"), Qt::LeftButton);
    EXPECT_EQ(notice(form), QStringLiteral("Job Card sent to printer."));
    QTest::mouseClick(test::child<QPushButton>(form, "pdf-job-card"), Qt::LeftButton);
    EXPECT_EQ(notice(form), QStringLiteral("Job Card PDF saved:\n/tmp/jc.pdf"));
    QTest::mouseClick(test::child<QPushButton>(form, "open-job-card"), Qt::LeftButton);
    // The workspace is asked for by card number, whereas the preview below receives the card's
    // values.
    EXPECT_EQ(recorded->workspaces, QStringList{QStringLiteral("JC-CCTV001")});
    QTest::mouseClick(test::child<QPushButton>(form, "preview-job-card"), Qt::LeftButton);
    ASSERT_EQ(recorded->previews.size(), 1);
    EXPECT_EQ(recorded->previews.first().value(QStringLiteral("job_card_number")).toString(),
              QStringLiteral("JC-CCTV001"));
}

} // namespace
} // namespace erp::test
