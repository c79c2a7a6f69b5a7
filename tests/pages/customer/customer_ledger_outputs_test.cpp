/*
 * Checks what leaves the customer ledger as a statement: the printed or saved PDF and the WhatsApp
 * text. Tests put bills, receipts and returns into the database, open a ledger page on them, and
 * catch its output in recording doubles for the printer, the file dialog and the link launcher.
 * The caught PDF goes through the pdftotext program, which must be installed, and is compared as
 * plain text. Expected amounts are sums of the rows put in, and one test also compares them with
 * the customer list. The rows must be written before the ledger opens, since the page reads them
 * while loading.
 */
#include "customer_pages_fixture.h"
#include "support/event_wait.h"

#include "models/customers/customer_ledger.h"
#include "pages/customer/customer_ledger_outputs.h"
#include "pages/customer/customer_page.h"
#include "services/printing/customer_ledger_pdf.h"
#include "support/recording_url_launcher.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace erp::test {
namespace {

// The ledger's statement outputs, read back as the customer would see them:
// the PDF through pdftotext, the WhatsApp text from the link.
class CustomerLedgerOutputsTest : public CustomerPagesFixture {
protected:
    // Hooks the recording doubles into the ledger that is open now. This is repeated on every call
    // because a test may open a second ledger, whose outputs need them too. whatsAppLines() clicks
    // the button without coming through here, so printedPdf() or outputs() has to run first on the
    // same ledger.
    CustomerLedgerOutputs &outputs()
    {
        CustomerLedgerOutputs &out = ledger->outputs();
        out.setPrintDialogService(&printer);
        out.setFileDialogs(&files);
        out.setUrlLauncher(&launcher);
        return out;
    }
    // The text of the PDF (or of one page of it).
    QString pdfText(const QByteArray &pdf, int pageNumber = 0)
    {
        // The same name serves every call: opening with WriteOnly truncates the file, so nothing
        // of an earlier PDF is left behind.
        const QString path = m_dir.filePath(QStringLiteral("ledger.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        // Closing flushes the bytes to disk before the other process reads them.
        file.close();
        // Keeps text that is side by side on the page side by side on one line, which the summary
        // test needs to match its row of labels.
        QStringList args{QStringLiteral("-layout")};
        // Giving the same number as first and last page limits the text to that page; 0 leaves
        // both options out and reads the whole document.
        if (pageNumber > 0)
            args << QStringLiteral("-f") << QString::number(pageNumber) << QStringLiteral("-l")
                 << QString::number(pageNumber);
        // The dash sends the text to standard output instead of a file.
        args << path << QStringLiteral("-");
        QProcess process;
        process.start(QStringLiteral("pdftotext"), args);
        // Waits ten seconds at most. If the program could not start, the text returned is empty.
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // Prints the open ledger and hands back the one job that arrives. Old jobs are cleared first
    // so that the count of one belongs to this call. With no job the expectation fails and an
    // empty array is returned, because first() must not be called on an empty list.
    QByteArray printedPdf()
    {
        printer.jobs.clear();
        outputs().printLedger();
        EXPECT_EQ(printer.jobs.size(), 1);
        return printer.jobs.isEmpty() ? QByteArray() : printer.jobs.first().pdf;
    }
    // Clicks the real button and takes the message out of the link's "text" parameter. Full
    // decoding turns the percent codes back into line breaks and rupee signs, so the message can
    // be split into lines. An empty list means that no link was opened.
    QStringList whatsAppLines()
    {
        launcher.opened.clear();
        QTest::mouseClick(child<QToolButton>(ledger, "ledger-whats-app"), Qt::LeftButton);
        if (launcher.opened.isEmpty())
            return {};
        return QUrlQuery(launcher.opened.first())
            .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
            .split(QLatin1Char('\n'));
    }

    // Each test has its own directory, deleted with the fixture, so PDFs of different tests cannot
    // mix.
    QTemporaryDir m_dir;
    RecordingUrlLauncher launcher;
};

// The name is trimmed, each refused character becomes an underscore, and "_Ledger.pdf" is added.
// Blank names fall back to "Customer". A lone slash is not blank: it becomes "_", hence the two
// underscores in "__Ledger.pdf".
TEST_F(CustomerLedgerOutputsTest, FileNamesReplaceWhatAFileSystemRefuses)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("A/B Traders"), QStringLiteral("A_B Traders_Ledger.pdf")},
        {QStringLiteral("   "), QStringLiteral("Customer_Ledger.pdf")},
        {QStringLiteral("/"), QStringLiteral("__Ledger.pdf")},
        {QStringLiteral(" a\\b:c*d?e\"f<g>h|i "), QStringLiteral("a_b_c_d_e_f_g_h_i_Ledger.pdf")},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(CustomerLedgerPdf::fileName(name), expected) << name.toStdString();
}

TEST_F(CustomerLedgerOutputsTest, ThePdfShowsTheCustomerTheFiguresAndEveryRow)
{
    // The three bills are unpaid, so the due is 1500 + 2000 + 1000 = 4500.
    addBill(QStringLiteral("GST-101"), 1500);
    addBill(QStringLiteral("GST-102"), 2000);
    addBill(QStringLiteral("GST-103"), 1000);
    openLedger();
    const QString text = pdfText(printedPdf());
    EXPECT_TRUE(text.contains(QStringLiteral("CUSTOMER LEDGER")));
    EXPECT_TRUE(text.contains(QStringLiteral("Outstanding Due: Rs. 4500.00 (3 bills)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("City: Tiruppur")));
    EXPECT_TRUE(text.contains(QStringLiteral("Due Filter: All Transactions")));
    EXPECT_TRUE(text.contains(QStringLiteral("CLOSING BALANCE")));
    for (const char *number : {"GST-101", "GST-102", "GST-103"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(number))) << number;
    EXPECT_TRUE(text.contains(QStringLiteral("- Customer Ledger")));

    // One bill owing; a customer without a city has no such line.
    stack->pop();
    // Pays GST-102 and GST-103 in full behind the page's back, which leaves GST-101 as the one
    // owing bill and brings out the singular "bill". The change shows because a new ledger is
    // opened after it.
    execute(*db, QStringLiteral("UPDATE bills SET received_amount = grand_total WHERE bill_number <> 'GST-101'"));
    openLedger(customer(map({{"city", QString()}})));
    const QString one = pdfText(printedPdf());
    EXPECT_TRUE(one.contains(QStringLiteral("(1 bill)"))) << one.toStdString();
    EXPECT_FALSE(one.contains(QStringLiteral("City:")));
}

TEST_F(CustomerLedgerOutputsTest, AnAdvancePrintsNegativeAndTheTextNamesItWithoutSign)
{
    // The null bill id makes this money held for the customer and not a payment of a bill. The PDF
    // keeps the sign of the balance, -300, while the message splits it into a due of 0 and an
    // advance of 300.
    addReceipt(QVariant(), 300, QStringLiteral("Advance"), QStringLiteral("2026-09-01T10:00:00"));
    openLedger();
    const QString text = pdfText(printedPdf());
    EXPECT_TRUE(text.contains(QStringLiteral("Rs. -300.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(0 bills)")));

    const QStringList lines = whatsAppLines();
    const QString business = session->company().businessName();
    // The link carries the ten-digit mobile number with 91 put in front.
    EXPECT_EQ(launcher.opened.value(0).path(), QStringLiteral("/919876543210"));
    EXPECT_EQ(lines, (QStringList{
                         business, QString(), QStringLiteral("Customer Ledger"), QStringLiteral("Customer: ravi Kumar"),
                         QStringLiteral("Mobile: 9876543210"), QStringLiteral("Financial Year: 2026-27"), QString(),
                         QStringLiteral("Opening Balance: ₹0.00"), QStringLiteral("Sales: ₹0.00"),
                         QStringLiteral("Received: ₹300.00"), QStringLiteral("Outstanding Due: ₹0.00 (0 bills)"),
                         QStringLiteral("Customer Advance: ₹300.00"), QString(),
                         QStringLiteral("Thank you for your business."), business}));
}

// A customer who owed 1,10,000 at 31 March (15,000 from the master, bills
// and receipts of the year before) and bought and paid a little since.
TEST_F(CustomerLedgerOutputsTest, ALaterYearOpensWithTheBalanceBroughtForwardAndOwesWhatTheListShows)
{
    // Brought forward into 2026-27: 15000 + 100000 + 20000 - 25000 = 110000. The year itself adds
    // 5000 - 1500 = 3500, so 113500 is due at the end.
    execute(*db, QStringLiteral("UPDATE customers SET opening_balance = 15000 WHERE id = ?"), {customerId});
    const qint64 old = addBill(QStringLiteral("GST-301"), 100000, 0, QStringLiteral("2025-06-10"));
    // An evening time on the last day of the financial year: the bill must still count in 2025-26
    // and not slip into the year that starts on 1 April.
    addBill(QStringLiteral("GST-302"), 20000, 0, QStringLiteral("2026-03-31T18:00:00"));
    addReceipt(old, 25000, QString(), QStringLiteral("2025-09-01T10:00:00"));
    const qint64 recent = addBill(QStringLiteral("GST-303"), 5000, 0, QStringLiteral("2026-06-02"));
    addReceipt(recent, 1500, QString(), QStringLiteral("2026-06-03T10:00:00"));

    auto *list = new CustomerPage(*session, *db, stack);
    stack->push(list);
    ASSERT_TRUE(erp::test::eventually([list] { return !list->isLoading(); }));
    // The list's own figure becomes the expected text for the ledger below, so the two pages
    // cannot drift apart unnoticed.
    const QString listed = MoneyText::screen(Money::fromPaise(list->duePaise(customerId)));
    EXPECT_EQ(listed, QStringLiteral("₹113500.00"));

    openLedger(customer());
    EXPECT_EQ(ledger->selectedYear(), QStringLiteral("2026-27"));
    // The amount includes what was brought forward, but the count covers the shown year: GST-303
    // is counted, the unpaid bills of 2025-26 are not.
    EXPECT_EQ(textOf(ledger, "due-summary-line"), QStringLiteral("1 bill • %1 outstanding").arg(listed));
    EXPECT_EQ(textOf(ledger, "opening-card-amount"), QStringLiteral("₹110000.00"));
    EXPECT_EQ(textOf(ledger, "closing-balance-card-amount"), listed);
    const QVariantMap opening = ledger->ledgerRows().first();
    EXPECT_EQ(opening.value(QStringLiteral("particulars")).toString(), QStringLiteral("Opening Balance"));
    EXPECT_DOUBLE_EQ(opening.value(QStringLiteral("balance")).toDouble(), 110000.0);

    const QString text = pdfText(printedPdf());
    EXPECT_TRUE(text.contains(QStringLiteral("Outstanding Due: Rs. 113500.00 (1 bill)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Rs. 110000.00"))) << text.toStdString();
    EXPECT_TRUE(whatsAppLines().contains(QStringLiteral("Outstanding Due: ₹113500.00 (1 bill)")));

    // The year before opens at the master figure and closes at what this one opens with.
    auto *years = child<QComboBox>(ledger, "ledger-year");
    // The spy has to exist before the keys are pressed, or a quick load could be missed.
    QSignalSpy loaded(ledger, &CustomerLedgerPage::ledgerLoaded);
    years->setFocus();
    // Key_Up moves towards index 0. The index check ends the loop when the year is not in the
    // list, instead of pressing for ever.
    while (years->currentText() != QStringLiteral("2025-26") && years->currentIndex() > 0)
        QTest::keyClick(years, Qt::Key_Up);
    ASSERT_TRUE(loaded.wait(2000));
    EXPECT_EQ(textOf(ledger, "opening-card-amount"), QStringLiteral("₹15000.00"));
    // The closing figure here has to equal the opening figure of 2026-27 checked above, 110000.
    EXPECT_EQ(textOf(ledger, "closing-balance-card-amount"), QStringLiteral("₹110000.00"));
}

// The summary box reads as a sum: the figures under Opening, Sales,
// Returns, Received and Balance, in that order, add up.
TEST_F(CustomerLedgerOutputsTest, TheSummaryCountsReturnsSoItsFiguresAddUp)
{
    execute(*db, QStringLiteral("UPDATE customers SET opening_balance = 125000 WHERE id = ?"), {customerId});
    const qint64 bill = addBill(QStringLiteral("GST-401"), 7000);
    addReceipt(bill, 2000);
    addReceipt(QVariant(), 25000, QString(), QStringLiteral("2026-06-01T10:00:00"));
    // The amounts of a return note are in paise: 10000 is Rs. 100.00, taken off the due in full.
    insertReturnNote(*db, QStringLiteral("ret-401"), 0,
                     map({{"source_id", bill},
                          {"source_number", QStringLiteral("GST-401")},
                          {"party_id", customerId},
                          {"total_paise", 10000},
                          {"due_reduction_paise", 10000}}));
    openLedger(customer());
    ASSERT_NEAR(ledger->closingBalance(), 104900.0, 0.01);

    const QStringList lines = pdfText(printedPdf()).split(QLatin1Char('\n'));
    const QStringList labels{QStringLiteral("Opening"), QStringLiteral("Sales"), QStringLiteral("Returns"),
                             QStringLiteral("Received"), QStringLiteral("Balance")};
    // The line must hold these five labels and nothing else, in this order, so that other places
    // where "Balance" or "Received" is printed do not match.
    const QRegularExpression labelLine(QStringLiteral("^\\s*") + labels.join(QStringLiteral("\\s+")) +
                                       QStringLiteral("\\s*$"));
    // Stays -1 until the label line is found; the loop stops at the first match.
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size() && at < 0; ++i) {
        if (labelLine.match(lines[i]).hasMatch())
            at = i;
    }
    ASSERT_GE(at, 0) << lines.join(QLatin1Char('\n')).toStdString();
    QList<double> figures;
    const QRegularExpression rupees(QStringLiteral("Rs\\. (-?\\d+\\.\\d\\d)"));
    // Takes the figures from the first line below the labels that has any, and stops there so that
    // amounts of the table further down are not mixed in.
    for (qsizetype i = at + 1; i < lines.size() && figures.isEmpty(); ++i) {
        for (auto it = rupees.globalMatch(lines[i]); it.hasNext();)
            figures.append(it.next().captured(1).toDouble());
    }
    // Has to stop the test on a wrong count, because the figures are indexed up to 4 below.
    ASSERT_EQ(figures.size(), labels.size()) << lines.mid(at, 3).join(QLatin1Char('\n')).toStdString();
    // Received is 2000 against the bill plus 25000 without one, 27000 together. The sum is 125000
    // + 7000 - 100 - 27000 = 104900.
    EXPECT_EQ(figures, (QList<double>{125000.0, 7000.0, 100.0, 27000.0, 104900.0}));
    EXPECT_NEAR(figures[0] + figures[1] - figures[2] - figures[3], figures[4], 0.01);
}

TEST_F(CustomerLedgerOutputsTest, AFilteredStatementKeepsTheOpeningRowAndTheFullFigures)
{
    addBill(QStringLiteral("GST-201"), 800);
    openLedger(customer(map({{"opening_balance", 500.0}})));
    ledger->setDueFilter(QStringLiteral("Due"));
    // No bill matches this text, so whatever row remains is kept in spite of the filters.
    ledger->setSearch(QStringLiteral("no such bill"));
    const CustomerLedgerPdf::Statement statement = outputs().statement();
    const QList<QVariantMap> rows = CustomerLedgerPdf::statementRows(statement);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("type")).toString(), QStringLiteral("opening"));
    const QString text = pdfText(printedPdf());
    EXPECT_FALSE(text.contains(QStringLiteral("GST-201")));
    EXPECT_TRUE(text.contains(QStringLiteral("Due Filter: Due")));
    // The due is still 500 opening + 800 billed = 1300, although the bill's row is filtered out.
    EXPECT_TRUE(text.contains(QStringLiteral("Outstanding Due: Rs. 1300.00 (1 bill)"))) << text.toStdString();
}

TEST_F(CustomerLedgerOutputsTest, ALongLedgerRepeatsTheTableHeadingOnTheNextPage)
{
    // Numbers run from GST-1001 to GST-1120, enough rows to spill over the first page.
    for (int i = 1; i <= 120; ++i)
        addBill(QStringLiteral("GST-%1").arg(1000 + i), 10);
    openLedger();
    const QByteArray pdf = printedPdf();
    const QString second = pdfText(pdf, 2);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(second.contains(QStringLiteral("Particulars"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("CUSTOMER LEDGER")));
    // The last bill must be in the document as a whole, so the table is not cut off at a page
    // break.
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("GST-1120")));
}

TEST_F(CustomerLedgerOutputsTest, NothingIsBuiltWhileTheLedgerLoadsAndASaveWritesTheFile)
{
    // The page is built by hand because openLedger() returns with the load already done, and this
    // test needs to act while it is still running.
    ledger = new CustomerLedgerPage(*session, *db, stack, customer());
    stack->push(ledger);
    ASSERT_TRUE(ledger->isLoading());
    outputs().printLedger();
    EXPECT_EQ(snack(), QStringLiteral("Please wait until ledger loads."));
    EXPECT_TRUE(printer.jobs.isEmpty());
    outputs().sendLedgerWhatsAppText();
    EXPECT_TRUE(launcher.opened.isEmpty());
    ASSERT_EVENTUALLY(!ledger->isLoading(), erp::test::kGenerousWaitMs);

    const QString path = m_dir.filePath(QStringLiteral("saved.pdf"));
    // The path the file dialog double will answer with, set before the click that asks for it.
    files.answer = path;
    QTest::mouseClick(child<QToolButton>(ledger, "save-ledger-pdf"), Qt::LeftButton);
    EXPECT_EQ(files.lastSuggested, QStringLiteral("ravi Kumar_Ledger.pdf"));
    EXPECT_EQ(snack(), QStringLiteral("Ledger PDF saved successfully."));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfText(saved.readAll()).contains(QStringLiteral("CUSTOMER LEDGER")));

    // A cancelled dialog says nothing.
    clearSnack();
    // Without a path the dialog counts as cancelled. The snack was cleared just before, so the
    // success message of the first save cannot be taken for a new one.
    files.answer.reset();
    QTest::mouseClick(child<QToolButton>(ledger, "save-ledger-pdf"), Qt::LeftButton);
    EXPECT_EQ(snack(), QString());
}

} // namespace
} // namespace erp::test
