/*
 * Set-up for tests of the quotation entry, preview and history pages. Previews are built with the
 * fixture's printer and file doubles, and their opener is rerouted: requests for registry pages
 * are added to `opened` and answered with a plain widget, while bills get a real preview page kept
 * in `preview`. Other helpers store a quotation with one line, read rows back from the database
 * and work the forms as a user would.
 */
#pragma once

#include "../billing/billing_fixture.h"
#include "support/event_wait.h"

#include "pages/quotation/quotation_document_opener.h"
#include "pages/quotation/quotation_history_page.h"
#include "pages/quotation/quotation_page.h"
#include "pages/quotation/quotation_preview_page.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/fast_labour_entry_row.h"

#include <QLineEdit>
#include <QProcess>

namespace erp::test {

// The billing fixture's window, stack and dialog doubles, with quotation
// builders and a recorder of the pages the quotation screens open through
// the navigation registry.
class QuotationFixture : public BillingFixture {
protected:
    // One request for a registry page: where it was to go and with which arguments.
    struct Opened {
        NavigationTarget target;
        QVariantMap arguments;
    };

    // Opens the entry page over the home page; its preview uses the
    // fixture's dialog doubles.
    QuotationPage *openEntry(QuotationPageInputs inputs = {})
    {
        entry = new QuotationPage(*session, *db, stack, std::move(inputs));
        // Installed before the page is pushed, so that no preview can be made without the doubles.
        usePreviewDoubles(entry);
        stack->push(entry, [this](const std::optional<QVariant> &result) {
            ++results;
            lastResult = result;
        });
        return entry;
    }
    void usePreviewDoubles(QuotationPage *form)
    {
        // `quotationPreview` holds the latest preview only; making another replaces the pointer.
        form->setPreviewFactory([this](const QVariantMap &quotation, const QList<QVariantMap> &items) {
            quotationPreview = previewOf(quotation, items);
            return quotationPreview;
        });
    }
    QuotationPreviewPage *previewOf(const QVariantMap &quotation, const QList<QVariantMap> &items, bool crm = false)
    {
        auto *made = new QuotationPreviewPage(*session, *db, stack, quotation, items, crm, printer, files);
        // Without this, a document opened from the preview would go through the real registry.
        record(made->opener());
        return made;
    }
    // Pages the registry would build are recorded and stand in as plain pages.
    void record(QuotationDocumentOpener *opener)
    {
        // A new widget is made for each request and left to the caller, so the stack has a page to
        // show and to take off again.
        opener->setTargetOpener([this](NavigationTarget target, const QVariantMap &arguments) {
            opened.append({target, arguments});
            auto *stand = new QWidget;
            stand->setObjectName(QStringLiteral("registry-page"));
            return stand;
        });
        // Bills do not pass through `opened`; a test looks for them in `preview`.
        opener->setBillPreviewFactory(
            [this](const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch) {
                preview = new BillPreviewPage(*session, *db, bill, items, branch, printer, files);
                return preview;
            });
    }

    qint64 addQuotation(const QString &number, const QVariantMap &extra = {})
    {
        // The amounts agree with the line below: 2 at 118.00 including tax make 236.00, of which
        // 200.00 is taxable, and 18% of that is 36.00, split into 18.00 CGST and 18.00 SGST.
        QVariantMap values = map({{"quotation_number", number},
                                  {"customer_name", QStringLiteral("Asha Devi")},
                                  {"customer_mobile", QStringLiteral("9876500001")},
                                  {"quotation_date", QStringLiteral("2026-04-05T10:30:00.000")},
                                  {"branch", QStringLiteral("Head Office")},
                                  {"gst_type", QStringLiteral("CGST + SGST")},
                                  {"subtotal", 236.0},
                                  {"taxable_amount", 200.0},
                                  {"cgst", 18.0},
                                  {"sgst", 18.0},
                                  {"gst_total", 36.0},
                                  {"grand_total", 236.0},
                                  {"status", QStringLiteral("Draft")}});
        // Entries in `extra` replace the defaults of the quotation only. The line keeps its own
        // amounts, so a quotation given another grand_total no longer matches its line.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            values.insert(it.key(), it.value());
        // The quotation goes in first because its line refers to the new id.
        const qint64 id = insert(*db, QStringLiteral("quotations"), values);
        insert(*db, QStringLiteral("quotation_items"),
               map({{"quotation_id", id},
                    {"product_name", QStringLiteral("Dome Camera")},
                    {"hsn_code", QStringLiteral("8525")},
                    {"quantity", 2},
                    {"rate", 118.0},
                    {"taxable_amount", 200.0},
                    {"gst_percentage", 18.0},
                    {"cgst", 18.0},
                    {"sgst", 18.0},
                    {"total", 236.0}}));
        return id;
    }
    // An unknown id gives a default-constructed row, not a failure.
    Row quotationRow(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM quotations WHERE id = ?"), {id}).value(0);
    }
    // Sorted by id, so that tests can compare lines by position.
    Rows itemRows(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM quotation_items WHERE quotation_id = ? ORDER BY id"), {id});
    }

    void typeCustomer(QuotationPage *form, const QString &name, const QString &mobile)
    {
        typeInto(test::child<CustomerEntryFields>(form, "customer-fields")->nameField(), name);
        typeInto(test::child<CustomerEntryFields>(form, "customer-fields")->mobileField(), mobile);
    }
    // Picks the product in the item table as a click on its suggestion does.
    void pick(QuotationPage *form, qint64 productId)
    {
        test::child<FastItemEntryRow>(form, "item-table")->select(product(productId));
        // Selecting a product may still be at work when select() returns, so the helper waits
        // until the row is no longer busy. Otherwise the test's next step could run before the
        // line is filled.
        ASSERT_EVENTUALLY(!test::child<FastItemEntryRow>(form, "item-table")->isBusy(), erp::test::kGenerousWaitMs);
    }
    // Clicks the preview's control with this text or tooltip.
    static void click(QuotationPreviewPage *shown, const QString &text)
    {
        QWidget *control = shown->control(text);
        ASSERT_NE(control, nullptr) << text.toStdString();
        QTest::mouseClick(control, Qt::LeftButton);
    }
    // Waits up to 20 seconds and returns standard output alone, read as UTF-8. The exit code is
    // not looked at, and a program that cannot start yields an empty string.
    static QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(20000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QuotationPage *entry = nullptr;
    QuotationPreviewPage *quotationPreview = nullptr;
    // Oldest first, and not cleared between the steps of a test, so its size counts all requests
    // so far.
    QList<Opened> opened;
};

} // namespace erp::test
