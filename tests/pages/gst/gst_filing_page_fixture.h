/*
 * Opens the filing page on a database that each test fills itself, and reads back what is on
 * screen. SetUp fixes the session's clock, signs in and adds a product; a test then inserts bills
 * and purchases with their lines, calls open, and drives the page with key presses and mouse
 * clicks. Loads and exports end later through the event loop, so settle and finishExport wait for
 * them before a result is read. The overview's readers find widgets by object name and pass over
 * hidden ones, so that tab has to be showing first.
 */
#pragma once

// The GST filing assistant opened over the program's own file, as a signed-in
// administrator on 10 April 2026, with helpers that read what the user sees.
#include "pages/dashboard/dashboard_fixture.h"
#include "pages/gst/gst_filing_page.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/sales_fixture.h"
#include "widgets/reports/gst_report_table.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace erp::test {

inline const QDate kGstToday(2026, 4, 10);

inline QVariant t(const char *value)
{
    return QVariant(QString::fromUtf8(value));
}

class GstFilingPageTest : public DashboardFixture {
protected:
    // The product is added because line and purchaseLine both name product_id 1.
    void SetUp() override
    {
        DashboardFixture::SetUp();
        session = makeSession(store, [] { return QDateTime(kGstToday, QTime(10, 30)); });
        session->reloadCompanyConfiguration(helper());
        signInAdmin();
        insert(*db, QStringLiteral("products"), map({{"name", t("Router")}}));
    }

    // Rows have to be in the database before this call, since the page reads them while it loads;
    // rows added later need a refresh to show.
    GstFilingPage *open(int width = 1280, int height = 720)
    {
        auto *page = new GstFilingPage(*session, *db);
        page->resize(width, height);
        page->show();
        settle(page);
        return page;
    }

    static void settle(GstFilingPage *page)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(eventually([page] { return !page->isLoading(); })) << "the page never loaded";
    }

    // Until the workbook or PDF an action makes on the read pool is handed on.
    static void finishExport(GstFilingPage *page)
    {
        ASSERT_TRUE(eventually([page] { return !page->isExporting(); })) << "the file was never made";
    }

    // Returns the row id that line needs. Without a GSTIN the page classes the bill as B2C. The
    // total is fixed text, 987.6, unrelated to the lines, so a figure taken from the bill can be
    // told from one added up from its lines.
    qint64 bill(const char *number, const QVariant &date, const QVariant &gstin = QVariant(),
                const char *status = "ACTIVE", const char *type = "GST", const char *branch = "North")
    {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", t(number)},
                           {"bill_date", date},
                           {"branch", t(branch)},
                           {"bill_status", t(status)},
                           {"bill_type", t(type)},
                           {"customer_name", t("Ravi")},
                           {"customer_gst", gstin},
                           {"grand_total", t("987.6")}}));
    }
    // One amount serves as both CGST and SGST, so a line's tax is twice cgst plus igst: 900 on
    // 10000 at 18% makes 1800. Nothing is worked out from the rate.
    void line(qint64 billId, const QVariant &hsn, const QVariant &taxable, double rate, const QVariant &cgst,
              const QVariant &igst = 0.0)
    {
        insert(*db, QStringLiteral("bill_items"),
               map({{"bill_id", billId},
                    {"product_id", 1},
                    {"product_name", t("Router")},
                    {"hsn_code", hsn},
                    {"quantity", 1},
                    {"taxable_amount", taxable},
                    {"gst_percentage", rate},
                    {"cgst", cgst},
                    {"sgst", cgst},
                    {"igst", igst},
                    {"total", 0.0}}));
    }
    // The number is stored again as the supplier's invoice number. gstTotal is the header's own
    // figure and may differ from the tax on the lines.
    qint64 purchase(const char *number, const QVariant &gstin, double gstTotal, const char *date = "2026-04-05")
    {
        return insert(*db, QStringLiteral("purchase_bills"),
                      map({{"purchase_number", t(number)},
                           {"purchase_date", t(date)},
                           {"branch", t("North")},
                           {"supplier_name", t("Acme")},
                           {"supplier_gstin", gstin},
                           {"supplier_invoice_number", t(number)},
                           {"gst_total", gstTotal}}));
    }
    // The taxable amount stays 1000 and the rate 18 whatever tax is passed, so 90 and 90 is the
    // pair that agrees with them.
    void purchaseLine(qint64 purchaseId, double cgst, double sgst, double igst)
    {
        insert(*db, QStringLiteral("purchase_items"),
               map({{"purchase_bill_id", purchaseId},
                    {"product_id", 1},
                    {"product_name", t("Cable")},
                    {"hsn_code", t("8544")},
                    {"taxable_amount", 1000.0},
                    {"gst_percentage", 18.0},
                    {"cgst", cgst},
                    {"sgst", sgst},
                    {"igst", igst}}));
    }

    // Steps with the arrow keys, so the values in between are current for a moment: Apr to Jul
    // passes May and Jun. The direction is worked out again at each step, and the limit of 20
    // presses ends the loop when the box refuses to move.
    static void choose(GstFilingPage *page, const char *comboName, const QString &wanted)
    {
        auto *combo = page->findChild<QComboBox *>(QString::fromLatin1(comboName));
        ASSERT_NE(combo, nullptr) << comboName;
        ASSERT_TRUE(combo->isVisibleTo(page)) << comboName;
        ASSERT_GE(combo->findText(wanted), 0) << wanted.toStdString();
        combo->setFocus();
        for (int guard = 0; combo->currentText() != wanted && guard < 20; ++guard)
            QTest::keyClick(combo, combo->findText(wanted) > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentText(), wanted);
        settle(page);
    }

    static void showTab(GstFilingPage *page, int index)
    {
        auto *tabs = test::child<QTabBar>(page, "gst-tabs");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(page->currentTab(), index);
    }

    // The invoice column of the sales table the user sees.
    static QStringList salesInvoices(GstFilingPage *page)
    {
        showTab(page, 1);
        auto *table = page->findChild<GstReportTable *>(QStringLiteral("gst-sales-table"));
        if (!table)
            return {QStringLiteral("<no sales table>")};
        QStringList numbers;
        QAbstractItemModel *model = table->view()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            numbers << model->index(r, 1).data().toString();
        return numbers;
    }

    // The value labels share one object name, so the summaryLabel property picks the line. A
    // missing line gives a marker text, which fails the comparison readably.
    static QString summary(GstFilingPage *page, const QString &label)
    {
        for (QLabel *value : page->findChildren<QLabel *>(QStringLiteral("summary-value"))) {
            if (value->property("summaryLabel").toString() == label && value->isVisibleTo(page))
                return value->text();
        }
        return QStringLiteral("<no line %1>").arg(label);
    }

    static QString metric(GstFilingPage *page, const QString &title)
    {
        for (QFrame *frame : page->findChildren<QFrame *>(QStringLiteral("metric-card"))) {
            if (frame->property("metricTitle").toString() == title && frame->isVisibleTo(page))
                return test::child<QLabel>(frame, "metric-value")->text();
        }
        return QStringLiteral("<no card %1>").arg(title);
    }

    // Records a failure as well as returning null, so checkDetail can answer with an empty text
    // without hiding that the row is absent.
    static QWidget *check(GstFilingPage *page, const QString &title)
    {
        for (QWidget *row : page->findChildren<QWidget *>(QStringLiteral("check-row"))) {
            if (row->property("checkTitle").toString() == title && row->isVisibleTo(page))
                return row;
        }
        ADD_FAILURE() << "no check row " << title.toStdString();
        return nullptr;
    }
    static QString checkDetail(GstFilingPage *page, const QString &title)
    {
        QWidget *row = check(page, title);
        return row ? row->findChild<QLabel *>(QStringLiteral("check-detail"))->text() : QString();
    }
};

} // namespace erp::test
