/*
 * Checks the job card form around its saves: what a prefill puts into it, how wording, number and
 * balance follow the input, what holds a save back, and how the form is reached and left. The
 * tests type into widgets found by object name and then read the widgets, the form's state or the
 * stored card. Tests with a table of cases open a form for each case on one page stack and clear
 * it away before the next, while the database keeps what earlier cases saved. The last two tests
 * go through the navigation registry and the pages' own buttons.
 */
#include "pages/services/job_card_form_fixture.h"

#include "database/service/service_job_card_store.h"
#include "main/navigation_registry.h"
#include "models/service/service_job_card_form_rules.h"
#include "pages/crm/crm_lead_conversions.h"
#include "pages/crm/crm_lead_page.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "utils/row_value.h"
#include "widgets/job_card_credential_input_fields.h"
#include "widgets/theme_palette.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>

namespace erp::test {
namespace {

// Gives these tests a suite of their own; setup and helpers all come from the base fixture.
class JobCardFormPageTest : public JobCardFormTest {};

TEST_F(JobCardFormPageTest, APrefilledCustomerIsSelectedByIdOrFilledAsNewOne)
{
    struct Case {
        const char *name;
        bool known;
    };
    for (const Case &c : {Case{"stored customer", true}, Case{"unknown id", false}}) {
        SCOPED_TRACE(c.name);
        // An id 500 above the stored customer's belongs to no row, so it stands for a customer
        // that cannot be found.
        const qint64 id = c.known ? customer : customer + 500;
        ServiceJobCardPage *form = openForm({{QStringLiteral("customer_id"), id},
                                             {QStringLiteral("customer_name"), QStringLiteral("Lead Person")},
                                             {QStringLiteral("customer_mobile"), QStringLiteral("9000011111")},
                                             {QStringLiteral("customer_gst"), QStringLiteral("33ABCDE1234F1Z5")}});
        EXPECT_FALSE(form->isLoading());
        EXPECT_EQ(form->customerController()->isChosen(), c.known);
        // For a stored customer the record wins over the prefill: the name shown is Ravi Kumar,
        // not Lead Person. Without a record, the prefilled name, mobile and GST number fill the
        // entry of a new customer.
        if (c.known) {
            EXPECT_EQ(form->customerController()->selected()->id, customer);
            EXPECT_EQ(test::child<CustomerEntryFields>(form, "customer-fields")->nameField()->text(),
                      QStringLiteral("Ravi Kumar"));
        } else {
            EXPECT_EQ(test::child<CustomerEntryFields>(form, "customer-fields")->nameField()->text(),
                      QStringLiteral("Lead Person"));
            EXPECT_EQ(test::child<CustomerEntryFields>(form, "customer-fields")->mobileField()->text(),
                      QStringLiteral("9000011111"));
            EXPECT_EQ(form->customerController()->gst(), QStringLiteral("33ABCDE1234F1Z5"));
        }
        stack->back();
    }
}

TEST_F(JobCardFormPageTest, PrefillValuesAreTakenOnlyWhenTheyAreValid)
{
    struct Case {
        QVariantMap prefill;
        QString category;
        QString jobType;
        QString estimate;
        QString carried;
    };
    // The first case matches a category in small letters and trims the job type. In the second,
    // the unknown job type Repair falls back to Service / Repair, 2500.5 is shown with two
    // decimals, and the blank quotation notes leave no line between the quotation number and the
    // note. In the third, an estimate that is no number leaves the field empty, and the missing
    // category and job type take the form's defaults.
    const QList<Case> cases{
        {{{QStringLiteral("service_category"), QStringLiteral("cctv")},
          {QStringLiteral("job_type"), QStringLiteral(" New Installation ")},
          {QStringLiteral("estimate_amount"), 2500}},
         QStringLiteral("CCTV"),
         QStringLiteral("New Installation"),
         QStringLiteral("2500"),
         QString()},
        {{{QStringLiteral("service_category"), QStringLiteral("Mobile")},
          {QStringLiteral("job_type"), QStringLiteral("Repair")},
          {QStringLiteral("estimate_amount"), 2500.5},
          {QStringLiteral("estimate_source"), QStringLiteral(" Quotation QUO-0007 ")},
          {QStringLiteral("quotation_number"), QStringLiteral(" QUO-0007 ")},
          {QStringLiteral("quotation_notes"), QStringLiteral("  ")},
          {QStringLiteral("notes"), QStringLiteral("Call before visit")}},
         QStringLiteral("Mobile"),
         QStringLiteral("Service / Repair"),
         QStringLiteral("2500.50"),
         QStringLiteral("Quotation: QUO-0007\nCall before visit")},
        {{{QStringLiteral("estimate_amount"), QStringLiteral("about 300")},
          {QStringLiteral("product_or_project"), QStringLiteral("Dell laptop")}},
         QStringLiteral("CCTV"),
         QStringLiteral("Service / Repair"),
         QString(),
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.estimate.toStdString() + " " + c.category.toStdString());
        ServiceJobCardPage *form = openForm(c.prefill);
        EXPECT_EQ(form->category(), c.category);
        EXPECT_EQ(test::child<QComboBox>(form, "service-category")->currentText(), c.category);
        EXPECT_EQ(form->jobType(), c.jobType);
        // None of the prefills names a status, so each form has to start with this one.
        EXPECT_EQ(form->jobStatus(), QStringLiteral("New / Received"));
        EXPECT_EQ(test::child<QLineEdit>(form, "estimate-amount")->text(), c.estimate);
        EXPECT_EQ(form->carriedNotes(), c.carried);
        // Without an estimate there is no amount to show in words of money, so the label is hidden
        // exactly when the field is empty.
        EXPECT_EQ(test::child<QLabel>(form, "estimate-money")->isHidden(), c.estimate.isEmpty());
        // Trimmed here as the form is expected to do it: the padded source of the second case
        // gives "Quotation QUO-0007 • Editable", and a missing one gives the general caption.
        const QString source = c.prefill.value(QStringLiteral("estimate_source")).toString().trimmed();
        EXPECT_EQ(test::child<QLabel>(form, "estimate-source")->text(), source.isEmpty()
                                                                            ? QStringLiteral("Editable estimate amount")
                                                                            : source + QStringLiteral(" • Editable"));
        // A prefill without a product yields an empty string here, so those cases check that the
        // field stays empty.
        EXPECT_EQ(test::child<QLineEdit>(form, "product-or-project")->text(),
                  c.prefill.value(QStringLiteral("product_or_project")).toString());
        stack->back();
    }
}

TEST_F(JobCardFormPageTest, AFailedCustomerReadLeavesTheFormUsableWithoutThePrefill)
{
    // With the table under another name, the read made while the form opens fails.
    execute(*db, QStringLiteral("ALTER TABLE customers RENAME TO customers_elsewhere"));
    ServiceJobCardPage *form = openForm({{QStringLiteral("customer_id"), customer},
                                         {QStringLiteral("product_or_project"), QStringLiteral("From lead")}});
    // Named back straight after opening, because the save at the end needs the table; by now the
    // form has already met the error.
    execute(*db, QStringLiteral("ALTER TABLE customers_elsewhere RENAME TO customers"));
    EXPECT_TRUE(notice(form).startsWith(QStringLiteral("Could not load customers: "))) << notice(form).toStdString();
    EXPECT_TRUE(SnackBar::current(form)->isError());
    EXPECT_FALSE(form->isLoading());
    EXPECT_TRUE(test::child<QProgressBar>(form, "customer-loading")->isHidden());
    // The failed read drops the whole prefill, the product included, although that value needs no
    // customer row.
    EXPECT_TRUE(test::child<QLineEdit>(form, "product-or-project")->text().isEmpty());
    EXPECT_FALSE(form->customerController()->isChosen());
    // The failure must not lock the form: filled by hand, it still saves a card.
    fillMinimal(form);
    save(form);
    EXPECT_TRUE(form->heldJobCard().has_value()) << notice(form).toStdString();
}

TEST_F(JobCardFormPageTest, TheNumberShownIsTheOneTheStoreIssuesAtTheFirstSave)
{
    // Puts one card into this category beforehand, while CCTV, the category the form starts with,
    // has none.
    newCard(cardValues(QStringLiteral("Computer & Laptop")));
    ServiceJobCardPage *form = openForm();
    // 48 hours after the fixture's clock is the 2026-05-08T15:30 found in the stored card below.
    // The delivery time of 17:00 is a value of its own and does not change the time within the
    // date.
    EXPECT_EQ(form->deliveryDate(), kNow.addSecs(48 * 3600));
    EXPECT_EQ(form->deliveryTime(), QTime(17, 0));
    EXPECT_EQ(form->jobCardDate(), kNow);
    // A category without cards starts at one; one with a card goes on from it.
    EXPECT_EQ(test::child<QLabel>(form, "job-card-number")->text(), QStringLiteral("JC-CCTV001"));
    choose(test::child<QComboBox>(form, "service-category"), QStringLiteral("Computer & Laptop"));
    // Nothing is saved yet, so this is a forecast; the checks below require the store to issue the
    // same number.
    EXPECT_EQ(test::child<QLabel>(form, "job-card-number")->text(), QStringLiteral("JC-COM002"));
    fillMinimal(form);
    save(form);
    // Has to stop the test on failure, because the next step dereferences the held card to get its
    // id.
    ASSERT_TRUE(form->heldJobCard().has_value());
    EXPECT_EQ(test::child<QLabel>(form, "job-card-number")->text(), QStringLiteral("JC-COM002"));
    const QVariantMap stored =
        *ServiceJobCardStore(*db).getServiceJobCard(RowValue::integer(*form->heldJobCard(), QStringLiteral("id")));
    EXPECT_EQ(stored.value(QStringLiteral("job_card_number")).toString(), QStringLiteral("JC-COM002"));
    EXPECT_EQ(stored.value(QStringLiteral("delivery_date")).toString(), QStringLiteral("2026-05-08T15:30:00.000"));
    EXPECT_EQ(stored.value(QStringLiteral("delivery_time")).toString(), QStringLiteral("17:00"));
}

TEST_F(JobCardFormPageTest, CategoryAndJobTypeChangeTheWordingAtOnce)
{
    ServiceJobCardPage *form = openForm();
    // isHidden() asks for the widget's own flag, so a parent that is not on screen does not affect
    // the answer.
    EXPECT_FALSE(test::child<QWidget>(form, "credential-section")->isHidden());
    EXPECT_EQ(test::child<QLabel>(form, "product-label")->text(), QStringLiteral("Product / Device *"));
    choose(test::child<QComboBox>(form, "service-category"), QStringLiteral("App & Web Development"));
    // This category keeps no logins, so their section goes away along with the change of labels.
    EXPECT_TRUE(test::child<QWidget>(form, "credential-section")->isHidden());
    EXPECT_EQ(test::child<QLabel>(form, "product-label")->text(), QStringLiteral("Project / Application Name *"));
    EXPECT_EQ(test::child<QLabel>(form, "technician-label")->text(), QStringLiteral("Developer"));
    EXPECT_EQ(test::child<QLabel>(form, "job-card-number")->text(), QStringLiteral("JC-APP001"));

    choose(test::child<QComboBox>(form, "service-category"), QStringLiteral("Mobile"));
    EXPECT_EQ(test::child<QLabel>(form, "serial-label")->text(), QStringLiteral("IMEI / Serial Number"));
    // Category and job type work together: Mobile stays chosen, yet the installation wording takes
    // over the headings and the product label.
    choose(test::child<QComboBox>(form, "job-type"), QStringLiteral("New Installation"));
    // Each pair holds a place and its heading; the place completes the label's object name, as in
    // section_delivery.
    const QList<QPair<QString, QString>> installation{
        {QStringLiteral("product"), QStringLiteral("Installation Project Details")},
        {QStringLiteral("estimate"), QStringLiteral("Installation Estimate")},
        {QStringLiteral("delivery"), QStringLiteral("Expected Installation Completion")},
        {QStringLiteral("location"), QStringLiteral("Installation Location")},
        {QStringLiteral("technician"), QStringLiteral("Technician / Installation Team")},
        {QStringLiteral("accessories"), QStringLiteral("Initial Materials / Items")},
    };
    for (const auto &[place, text] : installation)
        EXPECT_EQ(test::child<QLabel>(form, QStringLiteral("section_") + place)->text(), text) << place.toStdString();
    EXPECT_EQ(test::child<QLabel>(form, "header-title")->text(), QStringLiteral("NEW INSTALLATION JOB CARD"));
    EXPECT_EQ(test::child<QLabel>(form, "product-label")->text(), QStringLiteral("Installation Project / Site *"));
    EXPECT_EQ(test::child<QLabel>(form, "technician-label")->text(), QStringLiteral("Technician / Installation Team"));
    // Switching back has to restore the first title, so the wording must follow the current choice
    // and not only the first change.
    choose(test::child<QComboBox>(form, "job-type"), QStringLiteral("Service / Repair"));
    EXPECT_EQ(test::child<QLabel>(form, "header-title")->text(), QStringLiteral("NEW SERVICE/INSTALL JC"));
}

TEST_F(JobCardFormPageTest, TheBalanceFollowsAndTheAdvanceIsCheckedOnSave)
{
    struct Case {
        QString estimate;
        QString advance;
        QString balance;
        ThemeColor tone;
        QString error;
    };
    // 5000 less 2000 leaves 3000 in the alert colour, and 5000 less 5000 leaves 0 in the success
    // colour. An advance of 6000 would give -1000, which is shown as 0; the excess is reported
    // only by the save, which is then refused.
    const QList<Case> cases{
        {QStringLiteral("5000"), QStringLiteral("2000"), QStringLiteral("₹3000.00"), ThemeColor::Alert, QString()},
        {QStringLiteral("5000"), QStringLiteral("5000"), QStringLiteral("₹0.00"), ThemeColor::Success, QString()},
        {QStringLiteral("5000"), QStringLiteral("6000"), QStringLiteral("₹0.00"), ThemeColor::Success,
         QStringLiteral("Advance cannot exceed Estimate Amount")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.advance.toStdString());
        ServiceJobCardPage *form = openForm();
        fillMinimal(form);
        type(test::child<QLineEdit>(form, "estimate-amount"), c.estimate);
        type(test::child<QLineEdit>(form, "advance-amount"), c.advance);
        EXPECT_EQ(test::child<QLabel>(form, "balance-amount")->text(), c.balance);
        // The estimates are typed as whole rupees, so the formatted amount is the typed text with
        // .00 behind it.
        EXPECT_EQ(test::child<QLabel>(form, "estimate-money")->text(),
                  QStringLiteral("₹") + c.estimate + QStringLiteral(".00"));
        EXPECT_TRUE(test::child<QLabel>(form, "balance-amount")
                        ->styleSheet()
                        .contains(ThemePalette::css(c.tone), Qt::CaseInsensitive));
        save(form);
        // Asks for isVisible(), as the message has to be on screen and not merely free of its own
        // hidden flag.
        EXPECT_EQ(test::child<QLabel>(form, "advance-error")->isVisible(), !c.error.isEmpty());
        EXPECT_EQ(test::child<QLabel>(form, "advance-error")->text(), c.error);
        EXPECT_EQ(form->heldJobCard().has_value(), c.error.isEmpty());
        stack->back();
    }
    // Three rounds but two cards: the one with the excessive advance left nothing behind.
    EXPECT_EQ(cards(), 2);
    // A sign never reaches the advance: "-1" is typed as 1.
    ServiceJobCardPage *form = openForm();
    type(test::child<QLineEdit>(form, "advance-amount"), QStringLiteral("-1"));
    EXPECT_EQ(test::child<QLineEdit>(form, "advance-amount")->text(), QStringLiteral("1"));
    bool asked = false;
    // Set up before back(), because the question has to be answered while back() is still running.
    // The typed advance alone is enough to make the form ask.
    test::leaveWhenAsked(stack, &asked);
    stack->back();
    EXPECT_TRUE(asked);
}

TEST_F(JobCardFormPageTest, ABlankProductStopsTheSaveUnderItsField)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    // Only the product is spoilt after the form was filled, so nothing else can be the reason for
    // the refusal. Blanks count as no product.
    test::child<QLineEdit>(form, "product-or-project")->setText(QStringLiteral("   "));
    save(form);
    EXPECT_TRUE(test::child<QLabel>(form, "product-error")->isVisible());
    EXPECT_EQ(test::child<QLabel>(form, "product-error")->text(), QStringLiteral("Product / Device is required"));
    EXPECT_EQ(cards(), 0);
}

TEST_F(JobCardFormPageTest, BeforeTheFirstSaveTheDocumentButtonsAreAbsentAndWhatsAppDoesNothing)
{
    ServiceJobCardPage *form = openForm();
    // The buttons exist from the start and are merely hidden, which is why they can be looked up
    // before there is a card.
    for (QPushButton *button :
         {test::child<QPushButton>(form, "preview-job-card"), test::child<QPushButton>(form, "open-job-card"),
          test::child<QPushButton>(form, "print-job-card"), test::child<QPushButton>(form, "pdf-job-card")})
        EXPECT_TRUE(button->isHidden()) << button->text().toStdString();
    EXPECT_FALSE(test::child<QPushButton>(form, "send-whats-app")->isHidden());
    // This button shows from the start, so its click has to cope with a form that holds no card:
    // it opens no link and gives no notice.
    QTest::mouseClick(test::child<QPushButton>(form, "send-whats-app"), Qt::LeftButton);
    EXPECT_TRUE(recorded->links.isEmpty());
    EXPECT_TRUE(notice(form).isEmpty());
    fillMinimal(form);
    save(form);
    // The same four buttons have to appear as soon as the form holds a card.
    for (QPushButton *button :
         {test::child<QPushButton>(form, "preview-job-card"), test::child<QPushButton>(form, "open-job-card"),
          test::child<QPushButton>(form, "print-job-card"), test::child<QPushButton>(form, "pdf-job-card")})
        EXPECT_FALSE(button->isHidden()) << button->text().toStdString();
}

TEST_F(JobCardFormPageTest, TheFormCannotBeLeftWhileItSaves)
{
    ServiceJobCardPage *form = openForm();
    fillMinimal(form);
    // Starts as true, so the check after the save passes only if the hook ran and back() was
    // refused.
    bool left = true;
    // Runs in the middle of the save below and looks at the form in its busy state. It holds the
    // locals by reference, which works because save() calls it while they still exist.
    recorded->duringSave = [&] {
        left = stack->back();
        EXPECT_FALSE(test::child<QPushButton>(form, "save-job-card")->isEnabled());
        EXPECT_EQ(test::child<QPushButton>(form, "save-job-card")->text(), QStringLiteral("SAVING..."));
        EXPECT_FALSE(test::child<QToolButton>(form, "workspace-action")->isEnabled());
    };
    save(form);
    EXPECT_FALSE(left);
    EXPECT_EQ(stack->top(), form);
    // The lock lasts only as long as the save; afterwards the form can be left again.
    EXPECT_TRUE(form->canGoBack());
    EXPECT_EQ(test::child<QPushButton>(form, "save-job-card")->text(), QStringLiteral("UPDATE JOB CARD"));
}

TEST_F(JobCardFormPageTest, TheChecklistCommitsOnLeavingAndRenumbersOnRemoval)
{
    ServiceJobCardPage *form = openForm();
    type(test::child<QLineEdit>(form, "checklist-entry"), QStringLiteral("  Not switching on "));
    // Moving the focus away commits the text, trimmed of its blanks; events are run so that the
    // change is taken in before the list is read.
    test::child<QLineEdit>(form, "product-or-project")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->checklistItems(), QStringList{QStringLiteral("Not switching on")});
    EXPECT_TRUE(test::child<QLineEdit>(form, "checklist-entry")->text().isEmpty());

    type(test::child<QLineEdit>(form, "checklist-entry"), QStringLiteral("   "));
    // An entry of blanks adds no item and stays in the field, so it is cleared by hand before the
    // next texts are typed.
    QTest::mouseClick(test::child<QPushButton>(form, "add-checklist-item"), Qt::LeftButton);
    EXPECT_EQ(form->checklistItems().size(), 1);
    EXPECT_EQ(test::child<QLineEdit>(form, "checklist-entry")->text(), QStringLiteral("   "));
    test::child<QLineEdit>(form, "checklist-entry")->clear();

    for (const QString &item : {QStringLiteral("No display"), QStringLiteral("Fan noise")}) {
        type(test::child<QLineEdit>(form, "checklist-entry"), item);
        // Return is another way to commit an entry, besides leaving the field and the add button.
        QTest::keyClick(test::child<QLineEdit>(form, "checklist-entry"), Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    // Reads the list as the user sees it. Events run first so that changed rows are in place, and
    // visibility is asked relative to the list, so it does not matter whether the list itself is
    // scrolled out of view.
    const auto shown = [form] {
        QCoreApplication::processEvents();
        QStringList texts;
        for (QLabel *label :
             test::child<QWidget>(form, "checklist-items")->findChildren<QLabel *>(QStringLiteral("checklist-text"))) {
            if (label->isVisibleTo(test::child<QWidget>(form, "checklist-items")))
                texts.append(label->text());
        }
        return texts;
    };
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("1. Not switching on"), QStringLiteral("2. No display"),
                                    QStringLiteral("3. Fan noise")}));
    auto *removeFirst = test::child<QWidget>(form, "checklist-items")
                            ->findChildren<QToolButton *>(QStringLiteral("remove-checklist-item"))
                            .first();
    EXPECT_EQ(removeFirst->toolTip(), QStringLiteral("Remove"));
    QTest::mouseClick(removeFirst, Qt::LeftButton);
    // processEvents() does not reliably deliver deletions queued with deleteLater(), so they are
    // sent explicitly; a removed row could otherwise still be found among the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The numbers come from the position and not from the item: the former 2 and 3 become 1 and 2.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("1. No display"), QStringLiteral("2. Fan noise")}));
    // The complaint holds the bare texts in list order, without the numbers shown on screen.
    EXPECT_EQ(form->complaintText(), QStringLiteral("No display, Fan noise"));
}

TEST_F(JobCardFormPageTest, TheNotesCarryTheQuotationTheNoteAndTheChecklist)
{
    struct Case {
        QVariantMap prefill;
        QString note;
        QStringList items;
        QString notes;
    };
    // The parts stand in a fixed order, quotation, note, checklist, with a blank line between
    // them, and a part without content leaves no heading. In the third case the customer id of 0
    // selects nobody, so the customer can be typed as in the others.
    const QList<Case> cases{
        {{}, QString(), {QStringLiteral("A")}, QStringLiteral("SERVICE CHECKLIST:\n- PENDING: A")},
        {{},
         QStringLiteral("Check PSU"),
         {QStringLiteral("A"), QStringLiteral("B")},
         QStringLiteral("TECHNICIAN NOTE:\nCheck PSU\n\nSERVICE CHECKLIST:\n- PENDING: A\n- PENDING: B")},
        {{{QStringLiteral("customer_id"), 0}, {QStringLiteral("quotation_number"), QStringLiteral("QUO-0009")}},
         QString(),
         {QStringLiteral("A")},
         QStringLiteral("Quotation: QUO-0009\n\nSERVICE CHECKLIST:\n- PENDING: A")},
    };
    // Name and mobile share this digit, and it goes up only after the mobile has used it: Person 0
    // gets 9000000100, Person 1 gets 9000000101. Each round thus brings a new customer to the
    // shared database.
    int mobile = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notes.toStdString());
        ServiceJobCardPage *form = openForm(c.prefill);
        type(test::child<CustomerEntryFields>(form, "customer-fields")->nameField(),
             QStringLiteral("Person ") + QString::number(mobile));
        type(test::child<CustomerEntryFields>(form, "customer-fields")->mobileField(),
             QStringLiteral("900000010") + QString::number(mobile++));
        type(test::child<QLineEdit>(form, "product-or-project"), QStringLiteral("Laptop"));
        type(test::child<QPlainTextEdit>(form, "technician-note"), c.note);
        for (const QString &item : c.items) {
            type(test::child<QLineEdit>(form, "checklist-entry"), item);
            QTest::mouseClick(test::child<QPushButton>(form, "add-checklist-item"), Qt::LeftButton);
        }
        save(form);
        // Stops the test here if the save was refused, since the id is taken from the held card
        // next.
        ASSERT_TRUE(form->heldJobCard().has_value()) << notice(form).toStdString();
        const qint64 id = RowValue::integer(*form->heldJobCard(), QStringLiteral("id"));
        const QVariantMap stored = *ServiceJobCardStore(*db).getServiceJobCard(id);
        EXPECT_EQ(stored.value(QStringLiteral("notes")).toString(), c.notes);
        // The items are stored twice: as pending lines in the notes and here joined by commas, so
        // the second case gives "A, B".
        EXPECT_EQ(stored.value(QStringLiteral("complaint")).toString(), c.items.join(QStringLiteral(", ")));
        stack->back();
    }
}

TEST_F(JobCardFormPageTest, NoChecklistItemStopsTheSaveWithItsNotice)
{
    ServiceJobCardPage *form = openForm();
    // Filled field by field, because fillMinimal() also brings the checklist item that has to be
    // missing here.
    type(test::child<CustomerEntryFields>(form, "customer-fields")->nameField(), QStringLiteral("Meena S"));
    type(test::child<CustomerEntryFields>(form, "customer-fields")->mobileField(), QStringLiteral("9123456780"));
    type(test::child<QLineEdit>(form, "product-or-project"), QStringLiteral("DVR"));
    save(form);
    EXPECT_EQ(notice(form), QStringLiteral("Add at least one Service Complaint Checklist item."));
    // A missing item is shown as a warning with a set duration of 4000 ms, whereas the failed
    // customer read above is shown as an error.
    EXPECT_TRUE(SnackBar::current(form)->isWarning());
    EXPECT_EQ(SnackBar::current(form)->durationMs(), 4000);
    EXPECT_EQ(cards(), 0);
    // Only the fixture's customer is there: the refusal comes before the typed customer is stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 1);
}

TEST_F(JobCardFormPageTest, TheRegistryAndTheWorkspaceOpenTheForm)
{
    NavigationContext context;
    context.workspaceStack = stack;
    context.session = session.get();
    context.database = db;
    // A conversion hands its values over as a map under this key, and the registry passes them on
    // to the form it creates.
    context.arguments.insert(QStringLiteral("prefill"),
                             QVariantMap{{QStringLiteral("customer_id"), customer},
                                         {QStringLiteral("quotation_number"), QStringLiteral("QUO-0003")}});
    // The cast gives null if the registry returns nothing or a page of another type, so one
    // assertion covers both.
    auto *converted =
        qobject_cast<ServiceJobCardPage *>(NavigationRegistry::create(NavigationTarget::NewJobCard, context));
    ASSERT_NE(converted, nullptr);
    stack->push(converted);
    EXPECT_EQ(converted->customerController()->selected()->id, customer);
    EXPECT_EQ(converted->carriedNotes(), QStringLiteral("Quotation: QUO-0003"));
    stack->back();

    // The context is used again, so the prefill is taken out before the next page is made from it.
    context.arguments.clear();
    auto *workspace = qobject_cast<ServiceJobCardManagementPage *>(
        NavigationRegistry::create(NavigationTarget::ServiceJobCards, context));
    ASSERT_NE(workspace, nullptr);
    stack->push(workspace);
    QTest::mouseClick(test::child<QToolButton>(workspace, "new-job-card-button"), Qt::LeftButton);
    auto *fresh = qobject_cast<ServiceJobCardPage *>(stack->top());
    ASSERT_NE(fresh, nullptr);
    // The workspace's button has to open an empty form, with nothing left of the quotation or the
    // customer used before.
    EXPECT_TRUE(fresh->carriedNotes().isEmpty());
    EXPECT_FALSE(fresh->customerController()->isChosen());
    fillMinimal(fresh);
    save(fresh);
    ASSERT_TRUE(fresh->heldJobCard().has_value());
    // Made only after the card is saved, so the signal awaited below belongs to a load that
    // follows the return from the form.
    QSignalSpy loaded(workspace, &ServiceJobCardManagementPage::jobCardsLoaded);
    QTest::mouseClick(test::child<QToolButton>(fresh, "back-action"), Qt::LeftButton);
    EXPECT_EQ(stack->top(), workspace);
    // wait() answers only to a signal emitted while it waits, so the load has to finish after the
    // click has returned, within 2 seconds.
    EXPECT_TRUE(loaded.wait(2000));
}

TEST_F(JobCardFormPageTest, EveryWayIntoTheWorkspaceLetsItsAddButtonOpenTheForm)
{
    struct Way {
        const char *name;
        std::function<void()> open;
    };
    // A form as the workspace or a conversion opens it, with the system's own actions.
    const auto realForm = [this] {
        auto *form = new ServiceJobCardPage(*session, *db, stack);
        stack->push(form);
        QCoreApplication::processEvents();
        return form;
    };
    // The name is the same for each form and the database is shared, so the caller passes a mobile
    // of its own. The saved form stays on top of the stack for the step that follows.
    const auto savedForm = [this, realForm](const QString &mobile) {
        ServiceJobCardPage *form = realForm();
        fillMinimal(form, QStringLiteral("Meena S"), mobile);
        save(form);
        EXPECT_TRUE(form->heldJobCard().has_value()) << notice(form).toStdString();
        return form;
    };
    // Each step only brings the workspace to the top; the loop below then makes the same checks
    // for all of them. The steps hold the helpers above by reference, so they can run only within
    // this test.
    const QList<Way> ways{
        {"the form's workspace button",
         [&] { QTest::mouseClick(test::child<QToolButton>(realForm(), "workspace-action"), Qt::LeftButton); }},
        {"OPEN THIS JOB CARD",
         [&] {
             ServiceJobCardPage *form = savedForm(QStringLiteral("9123400001"));
             QTest::mouseClick(test::child<QPushButton>(form, "open-job-card"), Qt::LeftButton);
         }},
        {"the saved notice",
         [&] {
             ServiceJobCardPage *form = savedForm(QStringLiteral("9123400002"));
             SnackBar *bar = SnackBar::current(form);
             // A failed assertion leaves just this step and not the test; the loop then stops at
             // its own check of the top page.
             ASSERT_NE(bar, nullptr);
             QTest::mouseClick(test::child<QPushButton>(bar, "snack-bar-action"), Qt::LeftButton);
         }},
        {"a CRM lead's Open Job Card",
         [&] {
             auto *crm = new CrmLeadPage(*session, *db);
             stack->push(crm);
             // This is the number that the first card saved by the steps above receives, as its
             // category had none before.
             crm->conversions().openJobCardWorkspace(QStringLiteral("JC-CCTV001"));
         }},
    };
    // The level to return to after each step, taken before any of them has pushed a page.
    const int depth = stack->depth();
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        QCoreApplication::processEvents();
        auto *workspace = qobject_cast<ServiceJobCardManagementPage *>(stack->top());
        ASSERT_NE(workspace, nullptr);
        QTest::mouseClick(test::child<QToolButton>(workspace, "new-job-card-button"), Qt::LeftButton);
        // The form on top must be a new one: after some steps a form with a saved card still lies
        // beneath the workspace.
        auto *fresh = qobject_cast<ServiceJobCardPage *>(stack->top());
        ASSERT_NE(fresh, nullptr);
        EXPECT_FALSE(fresh->heldJobCard().has_value());
        EXPECT_FALSE(fresh->customerController()->isChosen());
        // The steps leave different numbers of pages behind, so the stack is emptied down to the
        // starting depth and not by a fixed count.
        while (stack->depth() > depth)
            stack->pop();
        // Carries out queued deletions now, so that pages waiting to be deleted do not live on
        // into the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace erp::test
