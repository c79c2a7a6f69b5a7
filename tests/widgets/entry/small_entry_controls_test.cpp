/*
 * Exercises small data-entry widgets: a unit field with its custom-unit dialog, an HSN/GST item
 * editor, a focus helper for fields that hold a default number, and a barcode scan call. Rules on
 * input are checked with tables of cases, each building a fresh widget or helper, driving it with
 * key and mouse events and reading back its state. Where a call opens a modal dialog and blocks,
 * the test first queues a script with whenShown, and the dialog's own event loop then runs it. A
 * script therefore has to be queued before the call that opens the dialog, and has to close that
 * dialog itself.
 */
#include "widgets/entry/custom_unit_dialog.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/entry/gst_item_editor.h"
#include "widgets/entry/mobile_barcode_scanner.h"
#include "widgets/entry/product_unit_field.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace erp {
namespace {

// Runs `act` on the modal dialog once it is shown.
template <typename Dialog> void whenShown(std::function<void(Dialog *)> act)
{
    // A zero-delay timer fires on the next pass of an event loop, here the nested loop of the
    // dialog that the caller is about to open. The lambda copies act because whenShown has already
    // returned by then.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // A fatal assertion returns only from this lambda. It records the failure and keeps act
        // from being called with null.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// Matches the whole label, case included, so "APPLY" does not find "Apply". The answer is null
// when no button has the text, and the callers hand it straight to mouseClick, so a changed label
// has to be changed here too.
QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// " metres " is trimmed and upper-cased to METRES, which is not a standard unit and so is added
// after the standard ones. "Litres" and "pcs" map onto LITRE and NOS, which are already listed, so
// the options stay as they were. An empty unit counts as NOS. BOX(10) and the 31-character name
// are shown unchanged, although the custom-unit dialog refuses the first and stops typing at 24
// characters.
TEST(ProductUnitFieldTest, ShowsTheCanonicalUnitAmongTheStandardOnes)
{
    struct Case {
        QString unit;
        QString shown;
        QStringList options;
    };
    const QStringList standard = ProductUnitField::kStandardUnits;
    const QString tooLong = QStringLiteral("A VERY LONG UNIT NAME OF THIRTY");
    for (const Case &c :
         {Case{QStringLiteral("pcs"), QStringLiteral("NOS"), standard},
          Case{QString(), QStringLiteral("NOS"), standard},
          Case{QStringLiteral(" metres "), QStringLiteral("METRES"), standard + QStringList{QStringLiteral("METRES")}},
          Case{QStringLiteral("Litres"), QStringLiteral("LITRE"), standard},
          Case{QStringLiteral("ROLL"), QStringLiteral("ROLL"), standard + QStringList{QStringLiteral("ROLL")}},
          Case{QStringLiteral("BOX(10)"), QStringLiteral("BOX(10)"), standard + QStringList{QStringLiteral("BOX(10)")}},
          Case{tooLong, tooLong, standard + QStringList{tooLong}}}) {
        ProductUnitField field(c.unit);
        EXPECT_EQ(field.current(), c.shown) << c.unit.toStdString();
        EXPECT_EQ(field.options(), c.options) << c.unit.toStdString();
    }
}

// The field shows 12MM as its last option but must not report it as a choice, because it is not an
// acceptable unit. Emitting activated with an index plays the part of a user picking that row.
TEST(ProductUnitFieldTest, ReportsAPickedUnitButNeverTheRefusedOneHandedIn)
{
    ProductUnitField field(QStringLiteral("12MM"));
    QSignalSpy chosen(&field, &ProductUnitField::unitChosen);
    field.show();
    Q_EMIT field.choice()->activated(field.choice()->count() - 1);
    EXPECT_EQ(chosen.count(), 0);
    // Index 1 has to be BOX, so this step depends on the order of the standard units.
    Q_EMIT field.choice()->activated(1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("BOX"));

    // The new unit takes over the last row as ROLL, and picking it is reported. The count going
    // from 1 to exactly 2 also shows that setUnit itself emitted nothing.
    field.setUnit(QStringLiteral("roll"));
    Q_EMIT field.choice()->activated(field.choice()->count() - 1);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toString(), QStringLiteral("ROLL"));
}

// The second constructor argument is the enabled state. The field is shown first because isVisible
// is false for any child of a hidden parent: the check for a hidden button would then pass for the
// wrong reason, and the later one for a visible button would fail.
TEST(ProductUnitFieldTest, DisabledFieldShowsTheUnitWithoutListOrEditButton)
{
    ProductUnitField field(QStringLiteral("kg"), false);
    field.show();
    EXPECT_EQ(field.current(), QStringLiteral("KG"));
    EXPECT_FALSE(field.choice()->isEnabled());
    EXPECT_FALSE(field.customButton()->isVisible());
    field.setFieldEnabled(true);
    EXPECT_TRUE(field.choice()->isEnabled());
    EXPECT_TRUE(field.customButton()->isVisible());
    EXPECT_EQ(field.customButton()->toolTip(), QStringLiteral("Custom unit"));
}

// An empty expected unit can stand for a refusal because no accepted input gives an empty unit:
// even empty text becomes NOS.
TEST(CustomUnitDialogTest, MakesTheUnitCanonicalOrStaysOpenWithTheMessage)
{
    struct Case {
        QString typed;
        QString unit; // empty: refused
    };
    for (const Case &c : {Case{QStringLiteral("roll"), QStringLiteral("ROLL")},
                          Case{QStringLiteral("Pieces"), QStringLiteral("NOS")}, Case{QString(), QStringLiteral("NOS")},
                          Case{QStringLiteral("12MM"), QString()}, Case{QStringLiteral("BOX(10)"), QString()}}) {
        CustomUnitDialog dialog(QStringLiteral("NOS"));
        dialog.show();
        // The dialog was built with NOS, so the field is emptied to make the typed text its whole
        // content.
        dialog.input()->clear();
        QTest::keyClicks(dialog.input(), c.typed);
        QTest::mouseClick(button(&dialog, QStringLiteral("Use Unit")), Qt::LeftButton);
        // A refusal is read from the dialog still being visible. result() would not show it, since
        // a QDialog that has not finished already reports Rejected.
        if (c.unit.isEmpty()) {
            EXPECT_TRUE(dialog.isVisible()) << c.typed.toStdString();
            EXPECT_EQ(dialog.errorText(), CustomUnitDialog::kInvalidUnit);
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed.toStdString();
            EXPECT_EQ(dialog.unit(), c.unit);
        }
    }
}

// Of the 26 letters typed, the first 24 stay, so the text ends at X, and Y and Z are dropped.
TEST(CustomUnitDialogTest, TypingStopsAtTwentyFourCharacters)
{
    // The braces matter: with parentheses around QString() this line would declare a function
    // instead of a dialog.
    CustomUnitDialog dialog{QString()};
    dialog.show();
    QTest::keyClicks(dialog.input(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(dialog.input()->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX"));
}

// Each click on the edit button blocks until the dialog closes, so its script is queued just
// before. The spy collects over both rounds: one report after ROLL is entered, and still one after
// Cancel.
TEST(ProductUnitFieldTest, EditButtonReportsTheCustomUnitAndCancelReportsNothing)
{
    ProductUnitField field(QStringLiteral("NOS"));
    QSignalSpy chosen(&field, &ProductUnitField::unitChosen);
    field.show();
    whenShown<CustomUnitDialog>([](CustomUnitDialog *dialog) {
        dialog->input()->clear();
        QTest::keyClicks(dialog->input(), QStringLiteral("roll"));
        QTest::keyClick(dialog->input(), Qt::Key_Return);
    });
    QTest::mouseClick(field.customButton(), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("ROLL"));

    whenShown<CustomUnitDialog>(
        [](CustomUnitDialog *dialog) { QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton); });
    QTest::mouseClick(field.customButton(), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 1);
}

// Both ends of the range are valid, so 0 and 100 pass while 100.01 and -1 fail. Text that is no
// number and an empty rate are refused with the same message.
TEST(GstItemEditorTest, AcceptsRatesFromZeroToHundredAndRefusesTheRest)
{
    struct Case {
        QString rate;
        bool accepted;
        double returned;
    };
    for (const Case &c :
         {Case{QStringLiteral("0"), true, 0.0}, Case{QStringLiteral("18.5"), true, 18.5},
          Case{QStringLiteral("100"), true, 100.0}, Case{QStringLiteral("100.01"), false, 0},
          Case{QStringLiteral("-1"), false, 0}, Case{QStringLiteral("abc"), false, 0}, Case{QString(), false, 0}}) {
        // The code carries spaces to show that it comes back trimmed as 8525. Without a starting
        // rate, the typed text is all the rate field holds.
        GstItemEditor editor(QStringLiteral("CCTV Camera"), QStringLiteral("  8525 "), std::nullopt);
        editor.show();
        QTest::keyClicks(editor.gstField(), c.rate);
        QTest::mouseClick(button(&editor, QStringLiteral("APPLY")), Qt::LeftButton);
        if (c.accepted) {
            EXPECT_EQ(editor.result(), QDialog::Accepted) << c.rate.toStdString();
            const QVariantMap pair = editor.applied();
            EXPECT_EQ(pair.size(), 2);
            EXPECT_EQ(pair.value(QStringLiteral("hsn_code")).toString(), QStringLiteral("8525"));
            EXPECT_DOUBLE_EQ(pair.value(QStringLiteral("gst_percentage")).toDouble(), c.returned);
        } else {
            EXPECT_TRUE(editor.isVisible()) << c.rate.toStdString();
            EXPECT_EQ(editor.gstError(),
                      QStringLiteral("Enter a GST rate between 0 and 100 for every GST invoice item (0 is allowed)."));
            // The code is valid in every case, so only the rate may be marked as wrong.
            EXPECT_EQ(editor.hsnError(), QString());
        }
    }
}

// Three spaces count as no code. The rate of 18.0 is valid, so the message under the rate field
// comes from the missing code alone. Neither code nor rate is judged before APPLY is pressed,
// which is why hsnError starts out empty.
TEST(GstItemEditorTest, EmptyCodeIsReportedUnderBothFields)
{
    GstItemEditor editor(QStringLiteral("Labour"), QStringLiteral("   "), 18.0);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("HSN/SAC and GST • Labour"));
    EXPECT_EQ(editor.gstField()->text(), QStringLiteral("18.0"));
    EXPECT_EQ(editor.hsnError(), QString());
    QTest::mouseClick(button(&editor, QStringLiteral("APPLY")), Qt::LeftButton);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.hsnError(), QStringLiteral("Enter HSN / SAC"));
    EXPECT_EQ(editor.gstError(), QStringLiteral("Enter HSN/SAC for every GST invoice item."));
}

// showGstItemEditor returns only after its dialog closes, so each script is queued first. The
// first call starts with no code and no rate and gets both typed in.
TEST(GstItemEditorTest, ShowReturnsThePairOrNothingWhenCancelled)
{
    QWidget page;
    page.show();
    whenShown<GstItemEditor>([](GstItemEditor *editor) {
        QTest::keyClicks(editor->hsnField(), QStringLiteral("9987"));
        QTest::keyClicks(editor->gstField(), QStringLiteral("12"));
        QTest::mouseClick(button(editor, QStringLiteral("APPLY")), Qt::LeftButton);
    });
    const std::optional<QVariantMap> applied = showGstItemEditor(&page, QStringLiteral("Service"), QString(), {});
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(applied->value(QStringLiteral("hsn_code")).toString(), QStringLiteral("9987"));
    EXPECT_DOUBLE_EQ(applied->value(QStringLiteral("gst_percentage")).toDouble(), 12.0);

    whenShown<GstItemEditor>(
        [](GstItemEditor *editor) { QTest::mouseClick(button(editor, QStringLiteral("CANCEL")), Qt::LeftButton); });
    // The starting values would pass validation, so the empty answer can only come from
    // cancelling.
    EXPECT_FALSE(showGstItemEditor(&page, QStringLiteral("Service"), QStringLiteral("9987"), 12.0).has_value());
}

// A field holding a default, next to another field to move the focus to.
class DefaultNumberFocusTest : public ::testing::Test {
protected:
    // Qt's default Tab order follows the order in which widgets are created, so other has to be
    // made before field for Tab to lead into it. Keyboard focus also needs an active window, hence
    // the wait.
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        field = new QLineEdit(&window);
        layout->addWidget(other);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Focus goes to the other field first, so field gets a fresh focus-in event each time, and by
    // a real Tab key. Pending events are then run in case the helper finishes its work after the
    // focus change.
    void tabIn()
    {
        other->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(other, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_TRUE(field->hasFocus());
    }

    QWidget window;
    QLineEdit *other = nullptr;
    QLineEdit *field = nullptr;
};

// The text is compared as a number: "1.0" and " 1 " both equal 1, and "0.00" equals 0, while "2"
// is not the default 1. When it matches, the whole text is selected, spaces included.
TEST_F(DefaultNumberFocusTest, FirstFocusSelectsTheDefaultOnce)
{
    struct Case {
        QString text;
        int defaultValue;
        bool selected;
    };
    for (const Case &c : {Case{QStringLiteral("1"), 1, true}, Case{QStringLiteral("1.0"), 1, true},
                          Case{QStringLiteral(" 1 "), 1, true}, Case{QStringLiteral("0"), 0, true},
                          Case{QStringLiteral("0.00"), 0, true}, Case{QStringLiteral("2"), 1, false}}) {
        // The text is set before the helper exists, so the helper cannot take it for an edit.
        field->setText(c.text);
        auto *focus = new DefaultNumberFocus(field, c.defaultValue);
        tabIn();
        EXPECT_EQ(field->hasSelectedText(), c.selected) << c.text.toStdString();
        EXPECT_EQ(field->selectedText() == c.text, c.selected);
        // Leaving and coming back without a reset selects nothing.
        tabIn();
        EXPECT_FALSE(field->hasSelectedText()) << c.text.toStdString();
        // Removed before the next case, or the old helper would go on acting on the same field
        // next to the new one.
        delete focus;
    }
}

// Typing 3 gives "3" and not "13" or "31" because the default was selected. That uses up the
// helper: putting "1" back does not bring the selection back, but moving the reset key from 0 to 1
// does.
TEST_F(DefaultNumberFocusTest, TypingReplacesTheDefaultAndANewResetKeySelectsAgain)
{
    field->setText(QStringLiteral("1"));
    auto *focus = new DefaultNumberFocus(field, 1);
    focus->setResetKey(0);
    tabIn();
    QTest::keyClicks(field, QStringLiteral("3"));
    EXPECT_EQ(field->text(), QStringLiteral("3"));

    field->setText(QStringLiteral("1"));
    tabIn();
    EXPECT_FALSE(field->hasSelectedText());
    focus->setResetKey(1);
    tabIn();
    QTest::keyClicks(field, QStringLiteral("5"));
    EXPECT_EQ(field->text(), QStringLiteral("5"));
}

// Going from empty to "1" is the owner supplying the default and keeps the helper armed. Going
// from "4" to "1" replaces a value, so the helper is spent although the text now equals the
// default.
TEST_F(DefaultNumberFocusTest, OwnerFillingAnEmptyFieldStillSelectsButChangingOneCountsAsAnEdit)
{
    auto *focus = new DefaultNumberFocus(field, 1);
    field->setText(QStringLiteral("1"));
    tabIn();
    EXPECT_EQ(field->selectedText(), QStringLiteral("1"));
    delete focus;

    field->setText(QStringLiteral("4"));
    focus = new DefaultNumberFocus(field, 1);
    field->setText(QStringLiteral("1"));
    tabIn();
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_TRUE(focus->isSpent());
}

// The text is 2 while the default is 1. An enabled helper leaves nothing selected in that case, so
// the selection seen here shows that the third argument switched it off.
TEST_F(DefaultNumberFocusTest, DisabledWrapperLeavesQtsOwnSelection)
{
    field->setText(QStringLiteral("2"));
    new DefaultNumberFocus(field, 1, false);
    tabIn();
    // Qt selects all on Tab by itself; the wrapper does not interfere.
    EXPECT_EQ(field->selectedText(), QStringLiteral("2"));
}

// The scan has to return at once with no code, leave the serial field's text alone and leave no
// modal dialog open.
TEST(MobileBarcodeScannerTest, AnswersNoCodeWithOrWithoutATitle)
{
    QLineEdit serial(QStringLiteral("SN-1"));
    EXPECT_FALSE(MobileBarcodeScanner::scan(&serial).has_value());
    EXPECT_FALSE(MobileBarcodeScanner::scan(&serial, QStringLiteral("Scan Serial / Barcode — Unit 1")).has_value());
    EXPECT_EQ(serial.text(), QStringLiteral("SN-1"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace erp
