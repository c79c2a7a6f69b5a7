/*
 * Sets up the CRM page tests: a session on a fixed clock, a way to open the page with its dialogs
 * replaced by doubles, and helpers that read back what it shows. The reading helpers use the page
 * opened last, so openPage has to run before them.
 */
#pragma once

#include "../billing/billing_fixture.h"

#include "pages/crm/crm_lead_form_dialog.h"
#include "pages/crm/crm_lead_list_model.h"
#include "pages/crm/crm_lead_page.h"
#include "support/crm_lead_rows.h"
#include "support/event_wait.h"
#include "widgets/confirm_dialog.h"

#include <QListView>
#include <QMenu>

namespace erp::test {

// A signed-in administrator whose clock the test sets (a Wednesday), with the
// CRM workspace shown in the fixture's window and its dialog doubles.
class CrmPageFixture : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        // The lambda reads the member on each call, so a test can move the clock after sign-in.
        // The base set-up must come first, and the sign-in needs this session.
        session = makeSession(store, [this] { return clock; });
        signInAdmin();
    }

    CrmLeadPage *openPage(const QString &leadNumber = {})
    {
        page = new CrmLeadPage(*session, *db, leadNumber);
        // The doubles are set before the page is shown, so no real file or print dialog can open.
        page->setFileDialogs(&files);
        page->setPrintDialog(&printer);
        stack->push(page);
        QApplication::processEvents();
        return page;
    }

    // The lead numbers the list shows, in order, every page fetched.
    QStringList listed()
    {
        CrmLeadListModel *model = page->listModel();
        while (model->canFetchMore({}))
            model->fetchMore({});
        QStringList numbers;
        for (int row = 0; row < model->rowCount(); ++row)
            numbers.append(model->rowAt(row).value(QStringLiteral("lead_number")).toString());
        return numbers;
    }

    QVariantMap listedRow(const QString &number)
    {
        // Called for its side effect: it fetches the remaining rows, so a lead far down is found
        // too.
        listed();
        CrmLeadListModel *model = page->listModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->rowAt(row).value(QStringLiteral("lead_number")).toString() == number)
                return model->rowAt(row);
        }
        ADD_FAILURE() << "not listed: " << number.toStdString();
        return {};
    }

    QString snack()
    {
        SnackBar *bar = SnackBar::current(window.get());
        // Empty when no snack bar is showing.
        return bar ? bar->text() : QString();
    }

    QString tileCount(const QString &label)
    {
        return child<QLabel>(child<QPushButton>(page, QStringLiteral("tile-") + label), "count")->text();
    }

    Row leadByNumber(const QString &number)
    {
        // Gives an empty row when no lead has the number.
        return db->rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE lead_number = ?"), {number}).value(0);
    }

    QDateTime clock{QDate(2026, 5, 6), QTime(11, 0)};
    CrmLeadPage *page = nullptr;
};

} // namespace erp::test
