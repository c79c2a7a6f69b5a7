/*
 * Drives a labour entry row inside a shown page and checks what it hands to the page, where the
 * keyboard focus goes and what its table of lines displays. The fixture's callback plays the
 * owner: the row reports an add, the callback builds a line from the fields, gives the whole list
 * back through setRows and restores the defaults. Tests that enter a full line do so through
 * typeEntry, then read the shared lines and adds. The focus checks rely on SetUp having made the
 * page the active window.
 */
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/entry/row_actions_delegate.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace erp {
namespace {

// A page that owns the labour lines: its add step takes the entry as typed
// when the description, quantity and rate are acceptable and resets the
// fields to their defaults, as the billing page does.
class FastLabourEntryRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page is the parent and deletes the row, so the raw pointer needs no cleanup.
        row = new FastLabourEntryRow(false, &page);
        tester = std::make_unique<QAbstractItemModelTester>(row->linesModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        row->setOnAdd([this] {
            // Counted before the quantity check, so adds is how often the row called and
            // lines.size() is how many entries were kept. A quantity of 0 raises the first and
            // leaves the second alone.
            ++adds;
            bool quantityOk = false;
            const double quantity = row->quantity()->text().toDouble(&quantityOk);
            if (!quantityOk || quantity <= 0)
                return;
            FastLabourExistingRow line{row->description()->text().trimmed(),
                                       row->hsn()->text(),
                                       row->quantity()->text(),
                                       row->rate()->text(),
                                       row->gst()->text(),
                                       row->amountText(),
                                       {}};
            // The size is captured before the append, so it is the index the new line is about to
            // get: 0 for the first one.
            line.actions = {{QStringLiteral("delete"), QStringLiteral("Remove"), [this, count = lines.size()] {
                                 lines.removeAt(count);
                                 row->setRows(lines);
                             }}};
            lines.append(line);
            row->setRows(lines);
            row->description()->clear();
            row->hsn()->clear();
            row->quantity()->setText(QStringLiteral("1"));
            row->rate()->setText(QStringLiteral("0"));
            row->gst()->clear();
        });
        row->quantity()->setText(QStringLiteral("1"));
        row->rate()->setText(QStringLiteral("0"));
        page.resize(1100, 500);
        page.show();
        page.activateWindow();
        // Without an active window hasFocus() would be false for the fields. A failed assert here
        // also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    }

    // Types one entry with the keyboard. Return leaves the description, HSN and quantity; the last
    // Return, in the rate or in the GST field, is the one that commits. Description and GST are
    // typed without selecting old text, so a caller entering a second line needs both fields empty
    // first.
    void typeEntry(const QString &description, const QString &quantity, const QString &rate, const QString &gst)
    {
        row->description()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(row->description(), description);
        QTest::keyClick(row->description(), Qt::Key_Return);
        QTest::keyClick(row->hsn(), Qt::Key_Return);
        QApplication::processEvents();
        // The field already holds a default. Selected, it is replaced by the typed digits;
        // otherwise a 2 typed after the default 1 would read 12.
        row->quantity()->selectAll();
        QTest::keyClicks(row->quantity(), quantity);
        QTest::keyClick(row->quantity(), Qt::Key_Return);
        QApplication::processEvents();
        row->rate()->selectAll();
        QTest::keyClicks(row->rate(), rate);
        // Null means "commit from the rate". An empty string that is not null would take the GST
        // branch instead.
        if (!gst.isNull()) {
            row->gst()->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(row->gst(), gst);
            QTest::keyClick(row->gst(), Qt::Key_Return);
        } else {
            QTest::keyClick(row->rate(), Qt::Key_Return);
        }
        QApplication::processEvents();
    }

    QWidget page;
    FastLabourEntryRow *row = nullptr;
    // Declared after page so that it is destroyed first, while the model it watches still exists.
    std::unique_ptr<QAbstractItemModelTester> tester;
    QList<FastLabourExistingRow> lines;
    int adds = 0;
};

TEST_F(FastLabourEntryRowTest, EnterInTheRateAddsAndReturnsToTheDescription)
{
    EXPECT_EQ(row->positionText(), QStringLiteral("1"));
    typeEntry(QStringLiteral("Installation"), QStringLiteral("2"), QStringLiteral("1500"), QString());
    EXPECT_EQ(adds, 1);
    ASSERT_EQ(lines.size(), 1);
    // 2 x 1500. The callback reads amountText() before it resets quantity and rate, so the stored
    // line keeps the typed amount.
    EXPECT_EQ(lines.at(0).amount, QStringLiteral("₹3000.00"));
    EXPECT_TRUE(row->description()->hasFocus());
    // The position is the number the next line will get: one stored line gives 2, and removing it
    // below gives 1 again.
    EXPECT_EQ(row->positionText(), QStringLiteral("2"));
    const QAbstractItemModel *model = row->linesModel();
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("Installation"));
    EXPECT_TRUE(model->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("₹3000.00"));
    EXPECT_EQ(model->index(0, 4).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

    // The line's remove button, clicked where the table draws it.
    EntryLinesTable *table = row->linesTable();
    // Column 7 holds the actions and action 0 is the Remove entry built by the callback.
    // visualRect answers in viewport coordinates, so the click goes to the viewport.
    const QRect cell = table->visualRect(model->index(0, 7));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, RowActionsDelegate::actionCentre(cell, 0));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(row->positionText(), QStringLiteral("1"));
}

TEST_F(FastLabourEntryRowTest, FocusStaysWhenTheEntryIsNotAcceptable)
{
    struct Case {
        QString quantity;
        QString rate;
        QString gst;
    };
    // The callback turns down quantity 0 but does not look at the GST text, so for 101 and ab it
    // is the row that has to keep the focus away from the description.
    for (const Case &c : {Case{QStringLiteral("0"), QStringLiteral("500"), QString()},
                          Case{QStringLiteral("1"), QStringLiteral("500"), QStringLiteral("101")},
                          Case{QStringLiteral("1"), QStringLiteral("500"), QStringLiteral("ab")}}) {
        const int before = adds;
        typeEntry(QStringLiteral("Visit"), c.quantity, c.rate, c.gst);
        EXPECT_EQ(adds, before + 1) << c.quantity.toStdString() << c.gst.toStdString();
        EXPECT_FALSE(row->description()->hasFocus()) << c.quantity.toStdString() << c.gst.toStdString();
        // typeEntry adds to whatever these two fields hold, so leftovers would run into the next
        // case.
        row->description()->clear();
        row->gst()->clear();
    }
}

// The callback has no check on the description, so adds staying 0 shows that the row stops the
// entry before calling it. Text made only of spaces counts as empty.
TEST_F(FastLabourEntryRowTest, EmptyDescriptionAddsNothing)
{
    row->rate()->setFocus();
    QTest::keyClicks(row->rate(), QStringLiteral("50"));
    QTest::keyClick(row->rate(), Qt::Key_Return);
    QTest::mouseClick(row->addButton(), Qt::LeftButton);
    row->description()->setText(QStringLiteral("   "));
    QTest::mouseClick(row->addButton(), Qt::LeftButton);
    EXPECT_EQ(adds, 0);
    EXPECT_EQ(row->addButton()->objectName(), QStringLiteral("fast-labour-add-next-button"));
}

TEST_F(FastLabourEntryRowTest, AmountFollowsTheTyping)
{
    struct Case {
        QString quantity;
        QString rate;
        QString amount;
    };
    // An empty rate or an unreadable quantity gives zero rather than an old amount. The last case
    // is 1.5 x 99.90 = 149.85.
    for (const Case &c : {Case{QStringLiteral("1"), QString(), QStringLiteral("₹0.00")},
                          Case{QStringLiteral("2"), QStringLiteral("1500"), QStringLiteral("₹3000.00")},
                          Case{QStringLiteral("x"), QStringLiteral("1500"), QStringLiteral("₹0.00")},
                          Case{QStringLiteral("1.5"), QStringLiteral("99.90"), QStringLiteral("₹149.85")}}) {
        row->quantity()->setText(c.quantity);
        row->rate()->setText(c.rate);
        EXPECT_EQ(row->amountText(), c.amount) << c.quantity.toStdString() << " " << c.rate.toStdString();
    }
}

TEST_F(FastLabourEntryRowTest, QuantityDefaultIsSelectedAgainAfterEachAddedLine)
{
    typeEntry(QStringLiteral("Cabling"), QStringLiteral("2"), QStringLiteral("100"), QString());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(row->resetCount(), 1);
    // The page restored "1"; tabbing into the quantity selects it once.
    for (int line = 0; line < 2; ++line) {
        row->hsn()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(row->hsn(), Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_TRUE(row->quantity()->hasFocus());
        // The result is exactly 3 only if the default 1 was selected; otherwise the digit would
        // land beside it.
        QTest::keyClicks(row->quantity(), QStringLiteral("3"));
        EXPECT_EQ(row->quantity()->text(), QStringLiteral("3"));
        row->quantity()->setText(QStringLiteral("1"));
        row->hsn()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(row->hsn(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_FALSE(row->quantity()->hasSelectedText());
        // A new line resets the key.
        row->description()->setText(QStringLiteral("Line"));
        // Filling and clearing the description stands in for another added line. The second pass
        // of the loop then needs the default to be selected once more.
        row->description()->clear();
    }
}

TEST_F(FastLabourEntryRowTest, DisabledRowTakesNoInputAndMovesNoFocus)
{
    row->description()->setText(QStringLiteral("Service"));
    row->rate()->setText(QStringLiteral("100"));
    row->setEntryEnabled(false);
    for (QWidget *field : {static_cast<QWidget *>(row->description()), static_cast<QWidget *>(row->quantity()),
                           static_cast<QWidget *>(row->rate()), static_cast<QWidget *>(row->gst()),
                           static_cast<QWidget *>(row->addButton())})
        EXPECT_FALSE(field->isEnabled());
    // Called directly, this goes past the disabled widgets. The entry itself is acceptable
    // (Service, 1, 100), so the row has to refuse because it is disabled.
    row->commitAndFocusNext();
    QApplication::processEvents();
    EXPECT_EQ(adds, 0);
}

TEST_F(FastLabourEntryRowTest, HintFollowsTheDocumentType)
{
    EXPECT_TRUE(row->hintText().startsWith(QStringLiteral("Enter labour description, quantity and price. HSN/SAC")));
    row->setGstInvoice(true);
    EXPECT_EQ(row->hintText(), QStringLiteral("Enter labour description, quantity, price, HSN/SAC and GST %. GST "
                                              "invoices require both tax fields; 0% is allowed."));
    const QHeaderView *header = row->linesTable()->horizontalHeader();
    // Widths in pixels by column, from the line number in column 0 to the actions in column 7.
    const QList<int> widths{44, 220, 88, 64, 92, 68, 120, 148};
    for (int column = 0; column < widths.size(); ++column)
        EXPECT_EQ(header->sectionSize(column), widths.at(column));
}

} // namespace
} // namespace erp
