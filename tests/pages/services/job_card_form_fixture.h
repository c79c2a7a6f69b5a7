/*
 * Opens the job card entry form with its outside actions replaced by callbacks that append to a
 * shared record. Tests fill the form through key presses and clicks, save it, and then look at the
 * record, the snack bar or the row counts in the database. The answers the form gets back from
 * printing and opening links are set in the same record.
 */
#pragma once

#include "pages/services/job_card_page_fixture.h"
#include "pages/services/service_job_card_page.h"
#include "support/find_child.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/job_card_credential_input_fields.h"

#include <QComboBox>
#include <QProgressBar>
#include <QToolButton>
#include <QUrl>

namespace erp::test {

// The job card entry form on the live database, opened on the workspace's
// stack, with its print, file, link and screen actions recorded instead of
// reaching the desktop.
class JobCardFormTest : public JobCardPageTest {
protected:
    struct Recorded {
        QList<QVariantMap> printed;
        QList<QVariantMap> pdfs;
        QList<QUrl> links;
        QStringList workspaces;
        QList<QVariantMap> previews;
        QList<QVariantMap> saved;
        // Set an answer to false before the action to let the form see printing or link opening
        // fail.
        bool printAnswer = true;
        bool linkAnswer = true;
        // Runs inside the save, when the saved-callback is called.
        std::function<void()> duringSave;
    };

    ServiceJobCardPage *openForm(const QVariantMap &prefill = {})
    {
        ServiceJobCardPage::Actions actions;
        // The callbacks hold their own share of the record, so it stays alive as long as any of
        // them does.
        auto log = recorded;
        actions.printJobCard = [log](const QVariantMap &card) {
            log->printed.append(card);
            return log->printAnswer;
        };
        actions.saveJobCardPdf = [log](const QVariantMap &card) {
            // Hands back a fixed path; no file is written.
            log->pdfs.append(card);
            return QStringLiteral("/tmp/jc.pdf");
        };
        actions.openUrl = [log](const QUrl &url) {
            log->links.append(url);
            return log->linkAnswer;
        };
        actions.openWorkspace = [log](const QString &search) { log->workspaces.append(search); };
        actions.openPreview = [log](const QVariantMap &card) { log->previews.append(card); };
        auto *form = new ServiceJobCardPage(
            *session, *db, stack, prefill,
            [log](const QVariantMap &card) {
                // The card is recorded before duringSave runs, so that hook already finds it in
                // the list.
                log->saved.append(card);
                if (log->duringSave)
                    log->duringSave();
            },
            actions);
        stack->push(form);
        // Lets pending show and layout events run before a test starts typing.
        QCoreApplication::processEvents();
        return form;
    }

    static void type(QWidget *field, const QString &text)
    {
        // Types at the cursor without clearing, so text already in the field stays.
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    static void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        // A missing entry fails the test but only leaves this helper; the caller carries on.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Setting the index from code does not emit textActivated, which Qt keeps for a user's
        // choice, so it is sent by hand.
        Q_EMIT box->textActivated(text);
    }

    // A new customer, a product and one complaint: enough for a save.
    static void fillMinimal(ServiceJobCardPage *form, const QString &name = QStringLiteral("Meena S"),
                            const QString &mobile = QStringLiteral("9123456780"))
    {
        type(test::child<CustomerEntryFields>(form, "customer-fields")->nameField(), name);
        type(test::child<CustomerEntryFields>(form, "customer-fields")->mobileField(), mobile);
        type(test::child<QLineEdit>(form, "product-or-project"), QStringLiteral("Hikvision DVR"));
        type(test::child<QLineEdit>(form, "checklist-entry"), QStringLiteral("No video"));
        // Typing alone leaves the complaint in the entry field; the click adds it to the
        // checklist.
        QTest::mouseClick(test::child<QPushButton>(form, "add-checklist-item"), Qt::LeftButton);
    }

    static void save(ServiceJobCardPage *form)
    {
        QTest::mouseClick(test::child<QPushButton>(form, "save-job-card"), Qt::LeftButton);
    }

    static QString notice(QWidget *form)
    {
        SnackBar *bar = SnackBar::current(form);
        return bar ? bar->text() : QString();
    }

    qint64 count(const QString &sql, const QVariantList &args = {}) const { return db->scalar(sql, args).toLongLong(); }
    // Counts all cards in the table, including those a test inserted itself, so compare with the
    // count before the save.
    qint64 cards() const { return count(QStringLiteral("SELECT COUNT(*) FROM service_job_cards")); }

    std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();
};

} // namespace erp::test
