// The ATTENDANCE, ADVANCE and PAYROLL tabs of the staff workspace.
#include "database/staff/staff_payroll_store.h"
#include "database/staff/staff_store.h"
#include "models/staff/staff_payroll_result.h"
#include "pages/loan/loan_form_parts.h"
#include "pages/staff/staff_entry_dialog.h"
#include "pages/staff/staff_management_page.h"
#include "pages/staff/staff_row_list.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/password_action_guard.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Builds the attendance, advance and payroll tabs and carries out what their buttons ask for. A
// new entry runs through a modal dialog whose save action writes to a store. Once the dialog is
// accepted, the page reloads through changeAndReload() with an empty change. Cancelling goes the
// other way round: PasswordActionGuard first, then the store call handed to changeAndReload() as
// the change. The payroll tab joins two lists by staff_id, m_previews for the cards and m_payrolls
// for what is already paid. Code that follows a dialog or a password prompt first checks that the
// page still exists and is still shown.
const QStringList kModes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"), QStringLiteral("Card")};

QString text(const QVariantMap &row, const char *key)
{
    return RowValue::text(row, QString::fromLatin1(key));
}

double real(const QVariantMap &row, const char *key)
{
    return RowValue::real(row, QString::fromLatin1(key));
}

// Hands AppDate the raw QVariant, not its text, so the conversion of whatever the column holds is
// left to AppDate.
QString shownDate(const QVariantMap &row, const char *key)
{
    return AppDate::display(row.value(QString::fromLatin1(key)));
}

// A paid month shows what was paid: the figures stored with its payroll, not
// a fresh preview over the advances that the payment itself has used up.
QVariantMap shownFigures(const QVariantMap &preview, const std::optional<QVariantMap> &paid)
{
    // No paid payroll means nothing has been stored yet, so the live preview is what the card has
    // to show.
    if (!paid)
        return preview;
    QVariantMap shown = preview;
    // The default-made result serves only for its key names, so a figure added to its toMap() is
    // taken from the paid row as well. Keys outside this list keep the preview's value. A key the
    // paid row lacks does not fall back to the preview: value() gives an invalid QVariant, and
    // that overwrites it.
    QStringList keys = StaffPayrollResult{}.toMap().keys();
    keys << QStringLiteral("monthly_salary");
    for (const QString &key : std::as_const(keys))
        shown.insert(key, paid->value(key));
    return shown;
}

// The name becomes the object name, by which the label can be found; the status is the text shown.
// The caller passes the status already trimmed and in upper case.
QLabel *statusLabel(const QString &name, const QString &status, QWidget *parent)
{
    auto *label = new QLabel(status, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 10px; padding: 2px 10px; }")
                             .arg(ThemePalette::css(ThemeColor::Border)));
    return label;
}

} // namespace

// --- ATTENDANCE ------------------------------------------------------------

QWidget *StaffManagementPage::buildAttendanceTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("attendance-tab"));
    auto *column = new QVBoxLayout(tab);
    column->addWidget(toolbar(
        AttendanceTab, QStringLiteral("ATTENDANCE ENTRY"), QStringLiteral("checklist"), [this] { attendanceEntry(); },
        true));
    // An entry takes two lines, name and status above, date and branch below, with the notes added
    // when they hold more than blanks. An ABSENT entry without notes therefore ends at the branch,
    // with no trailing bullet. The null argument stands where the advance list passes its button
    // maker: attendance rows carry no button.
    m_attendanceList = new StaffRowList(QStringLiteral("attendance-list"),
                                        {{QString(),
                                          [](const QVariantMap &row) {
                                              QString subtitle = shownDate(row, "attendance_date") +
                                                                 QStringLiteral(" • ") + text(row, "branch");
                                              if (!text(row, "notes").trimmed().isEmpty())
                                                  subtitle += QStringLiteral(" • ") + text(row, "notes");
                                              return text(row, "staff_name") + QStringLiteral(" • ") +
                                                     text(row, "status") + QLatin1Char('\n') + subtitle;
                                          }}},
                                        nullptr, QStringLiteral("No attendance entries this month."), 2, tab);
    column->addWidget(m_attendanceList, 1);
    return tab;
}

void StaffManagementPage::stepAttendanceMonth(int months)
{
    // The date may be on any day, because attendanceEntry() sets it to the day of the saved entry.
    // Starting from the 1st makes a step land on the 1st: 17 March with -1 gives 1 February. That
    // day matters, as the entry dialog offers this date as its default.
    const QDate first(m_attendanceMonth.year(), m_attendanceMonth.month(), 1);
    m_attendanceMonth = first.addMonths(months);
    load();
}

void StaffManagementPage::attendanceEntry()
{
    // staffChoices() has already shown its message when it comes back empty, so there is nothing
    // to add here. Past this point names.first() has an element to return.
    const QStringList names = staffChoices();
    if (names.isEmpty())
        return;
    // The save action finds the staff member by position: the third name picked means the third
    // row here. The names and these rows must therefore keep the same order and length. Going by
    // position also keeps two people of the same name apart. The local copy stays as it is even if
    // a reload replaces m_staff while the dialog is open.
    const Rows active = activeStaff();
    // The dialog is a child of the page, and exec() runs an event loop in which the page can be
    // destroyed. The dialog then goes with it and the QPointer turns null, which makes the later
    // delete harmless instead of a second deletion.
    QPointer<StaffEntryDialog> dialog = new StaffEntryDialog(QStringLiteral("Attendance / Absence Entry"), 560,
                                                             QStringLiteral("Could not save attendance: "), this);
    QComboBox *staff =
        dialog->addChoice(QStringLiteral("attendance-staff"), QStringLiteral("Staff"), names, names.first());
    dialog->addDate(QStringLiteral("attendance-date"), QStringLiteral("Date"), m_attendanceMonth);
    QComboBox *status = dialog->addChoice(QStringLiteral("attendance-status"), QStringLiteral("Status"),
                                          StaffStore::attendanceStatuses(), QStringLiteral("ABSENT"));
    QPlainTextEdit *notes = dialog->addNotes(QStringLiteral("attendance-notes"), QStringLiteral("Notes"));
    StaffEntryDialog *form = dialog;
    // Capturing the locals by reference works because the dialog runs and is deleted before this
    // function returns. Keeping the dialog open longer, for example with show() instead of exec(),
    // would leave these references dangling.
    dialog->setSaveAction(QStringLiteral("SAVE"), QStringLiteral("save"), [&, form] {
        StaffStore(m_database)
            .saveStaffAttendance(RowValue::integer(active.value(staff->currentIndex()), QStringLiteral("id")),
                                 form->date(QStringLiteral("attendance-date")).toString(Qt::ISODate),
                                 status->currentText(), notes->toPlainText());
    });
    const QPointer<StaffManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    // The date has to be read before the delete below, since it lives in the dialog's own field.
    // The empty date covers a dialog that went away together with the page.
    const QDate day = dialog ? dialog->date(QStringLiteral("attendance-date")) : QDate();
    delete dialog;
    // The order counts: stillShown() is a member call, so it may run only after self has shown
    // that the page is still there.
    if (!saved || !self || !stillShown())
        return;
    // The list follows the entry to its month.
    m_attendanceMonth = day;
    // The entry was written by the dialog's save action, so the change is empty and just the
    // reload is left. It runs after the month is set: an entry dated 3 May, made while April was
    // shown, brings up May.
    changeAndReload(QStringLiteral("Could not save attendance: "), {});
}

// --- ADVANCE ---------------------------------------------------------------

QWidget *StaffManagementPage::buildAdvanceTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("advance-tab"));
    auto *column = new QVBoxLayout(tab);
    column->addWidget(toolbar(
        AdvanceTab, QStringLiteral("NEW ADVANCE"), QStringLiteral("currency_rupee"), [this] { newAdvance(); }, false));
    // The elements of m_titles start out null, so this has to come after the toolbar() call for
    // the same tab. The month tabs set no title here.
    m_titles[AdvanceTab]->setText(QStringLiteral("Salary Advance Management"));
    m_advanceList = new StaffRowList(
        QStringLiteral("advance-list"),
        {{QString(),
          [](const QVariantMap &row) {
              // The balance is read from the row and not worked out here. An advance of 5000 with
              // a balance_amount of 2000 shows both figures, which tells the user how much is
              // still open.
              return text(row, "staff_name") + QStringLiteral(" • ") + MoneyText::screen(real(row, "amount")) +
                     QLatin1Char('\n') + shownDate(row, "advance_date") + QStringLiteral(" • ") + text(row, "branch") +
                     QStringLiteral(" • ") + text(row, "payment_mode") + QStringLiteral(" • Balance ") +
                     MoneyText::screen(real(row, "balance_amount"));
          }}},
        [this](const QVariantMap &row, QWidget *parent) { return advanceTrailing(row, parent); },
        QStringLiteral("No Salary Advances."), 2, tab);
    column->addWidget(m_advanceList, 1);
    return tab;
}

QWidget *StaffManagementPage::advanceTrailing(const QVariantMap &advance, QWidget *parent)
{
    // Case and surrounding blanks are levelled first, so "active " still counts as ACTIVE. With
    // another status the row shows that status in place of the cancel button.
    const QString status = text(advance, "advance_status").trimmed().toUpper();
    if (status != QStringLiteral("ACTIVE"))
        return statusLabel(QStringLiteral("advance-status"), status, parent);
    auto *cancel = new QToolButton(parent);
    cancel->setObjectName(QStringLiteral("advance-cancel"));
    cancel->setToolTip(QStringLiteral("Cancel Advance"));
    MaterialIcons::setButtonIcon(cancel, QStringLiteral("cancel"), ThemePalette::color(ThemeColor::Error),
                                 QStringLiteral("Cancel Advance"));
    // The row is captured by value because the click comes long after this function has returned,
    // when the reference passed in may no longer be valid.
    connect(cancel, &QToolButton::clicked, this, [this, advance] { cancelAdvance(advance); });
    return cancel;
}

void StaffManagementPage::newAdvance()
{
    const QStringList names = staffChoices();
    if (names.isEmpty())
        return;
    // These rows must match the names above position by position, as the save action takes the id
    // from the row at the chosen index.
    const Rows active = activeStaff();
    QPointer<StaffEntryDialog> dialog =
        new StaffEntryDialog(QStringLiteral("Salary Advance"), 560, QStringLiteral("Could not save advance: "), this);
    QComboBox *staff =
        dialog->addChoice(QStringLiteral("advance-staff"), QStringLiteral("Staff"), names, names.first());
    dialog->addDate(QStringLiteral("advance-date"), QStringLiteral("Advance Date"), m_session.now().date());
    QLineEdit *amount = dialog->addAmount(QStringLiteral("advance-amount"), QStringLiteral("Advance Amount"), QString(),
                                          QStringLiteral("0.00"));
    // A default 0 typed over is replaced, not extended.
    new DefaultNumberFocus(amount, 0);
    QComboBox *mode =
        dialog->addChoice(QStringLiteral("advance-mode"), QStringLiteral("Payment Mode"), kModes, kModes.first());
    dialog->pairLast();
    QLineEdit *reference = dialog->addText(QStringLiteral("advance-reference"), QStringLiteral("Reference"));
    QPlainTextEdit *notes = dialog->addNotes(QStringLiteral("advance-notes"), QStringLiteral("Notes"));
    StaffEntryDialog *form = dialog;
    // The arguments are worked out before the store function is entered, so an amount that
    // amountOrRefused() refuses by throwing never reaches the store. The id comes from the row at
    // the chosen position, the date is passed as ISO text, and the payment mode is passed exactly
    // as worded in kModes.
    dialog->setSaveAction(QStringLiteral("SAVE ADVANCE"), QStringLiteral("save"), [&, form] {
        StaffPayrollStore(m_database)
            .createStaffAdvance(RowValue::integer(active.value(staff->currentIndex()), QStringLiteral("id")),
                                form->date(QStringLiteral("advance-date")).toString(Qt::ISODate),
                                StaffEntryDialog::amountOrRefused(amount), mode->currentText(), reference->text(),
                                notes->toPlainText());
    });
    const QPointer<StaffManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    delete dialog;
    // A dismissed dialog has changed nothing and needs no reload. When it was accepted, the store
    // call is already done, hence the empty change.
    if (saved && self && stillShown())
        changeAndReload(QStringLiteral("Could not save advance: "), {});
}

void StaffManagementPage::cancelAdvance(const QVariantMap &advance)
{
    const QPointer<StaffManagementPage> self(this);
    // The prompt must come first in this condition: while it is open the page may be destroyed or
    // left, and the two checks after it look at the state once it has closed. The page does not
    // test whether payroll has used the advance; it leaves that to the store, whose refusal is
    // shown by changeAndReload().
    if (!PasswordActionGuard::authorize(
            m_session, this, QStringLiteral("CANCEL ADVANCE"),
            QStringLiteral("Cancel %1 advance for %2? This is allowed only if Payroll has "
                           "not deducted it.")
                .arg(MoneyText::screen(real(advance, "amount")), text(advance, "staff_name")),
            QStringLiteral("Cancel Salary Advance")) ||
        !self || !stillShown())
        return;
    const qint64 id = RowValue::integer(advance, QStringLiteral("id"));
    // Capturing by reference is enough, as the change runs inside this call and is not kept for
    // later.
    changeAndReload(QStringLiteral("Could not cancel advance: "),
                    [&] { StaffPayrollStore(m_database).cancelStaffAdvance(id); });
}

// --- PAYROLL ---------------------------------------------------------------

QWidget *StaffManagementPage::buildPayrollTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("payroll-tab"));
    auto *column = new QVBoxLayout(tab);
    // This toolbar's action just loads again. Paying and cancelling start from the buttons on the
    // cards, since they concern one person's month.
    column->addWidget(toolbar(
        PayrollTab, QStringLiteral("REFRESH PAYROLL"), QStringLiteral("refresh"), [this] { load(); }, true));
    auto *scroll = new QScrollArea(tab);
    scroll->setObjectName(QStringLiteral("payroll-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *inner = new QVBoxLayout(content);
    inner->setSpacing(ThemePalette::kSpaceMedium);
    auto *rule = new QFrame(content);
    rule->setObjectName(QStringLiteral("payroll-rule"));
    rule->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("payroll-rule")));
    auto *ruleLayout = new QVBoxLayout(rule);
    // This text explains the figures but does not produce them; they arrive ready in the previews.
    // By its wording, a salary of 30000 in a month of 30 days is 1000 a day, so one ABSENT and one
    // HALF DAY take off 1500. A change to the calculation has to be repeated here by hand.
    auto *ruleText = new QLabel(
        QStringLiteral("Salary rule: Monthly Salary ÷ calendar days × eligible working period. ABSENT = 1 day "
                       "deduction, HALF DAY = 0.5 day, PAID LEAVE = no deduction. Outstanding Salary Advance is "
                       "deducted automatically and any remaining advance carries forward."),
        rule);
    ruleText->setWordWrap(true);
    ruleLayout->addWidget(ruleText);
    inner->addWidget(rule);
    // The cards get a container of their own so that showPayrollCards() can empty its layout
    // without touching the rule above or the stretch below. The sheet set next finds them by the
    // payrollCard property and by the button name payroll-pay, which payrollCard() must go on
    // setting.
    m_payrollCards = new QWidget(content);
    // One sheet for every card and its pay button: a load redraws them all.
    m_payrollCards->setStyleSheet(
        ThemePalette::cardRule(QStringLiteral("QFrame[payrollCard=\"true\"]")) +
        FilledButton::styleSheet(ThemeColor::Primary, QStringLiteral("QPushButton#payroll-pay")));
    m_payrollColumn = new QVBoxLayout(m_payrollCards);
    m_payrollColumn->setContentsMargins(0, 0, 0, 0);
    m_payrollColumn->setSpacing(ThemePalette::kSpaceMedium);
    inner->addWidget(m_payrollCards);
    inner->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    return tab;
}

// Both callers rely on there being four lines in this order, as they make the first and the last
// one bold by index. The figures are read from the row, so the net is not recalculated here.
// Absent units keep one decimal: 1.5 shows as "1.5 day" and 1 as "1.0 day".
QStringList StaffManagementPage::payrollBreakdown(const QVariantMap &preview)
{
    return {text(preview, "staff_name") + QStringLiteral(" • ") + text(preview, "role"),
            QStringLiteral("Monthly Salary %1 • Eligible %2/%3 days")
                .arg(MoneyText::screen(real(preview, "monthly_salary")))
                .arg(RowValue::integer(preview, QStringLiteral("eligible_days")))
                .arg(RowValue::integer(preview, QStringLiteral("calendar_days"))),
            QStringLiteral("Base %1  \u2212  Absence %2 (%3 day)")
                .arg(MoneyText::screen(real(preview, "base_salary")),
                     MoneyText::screen(real(preview, "absence_deduction")),
                     QString::number(real(preview, "absent_units"), 'f', 1)),
            QStringLiteral("Advance Deduction %1  \u2192  NET %2")
                .arg(MoneyText::screen(real(preview, "advance_deduction")),
                     MoneyText::screen(real(preview, "net_salary")))};
}

void StaffManagementPage::showPayrollCards()
{
    // Payrolls with another status are left out, so a person whose payroll was cancelled is
    // offered the pay button again. If two PAID rows share a staff_id, the later one replaces the
    // earlier.
    QHash<qint64, QVariantMap> paid;
    for (const QVariantMap &row : m_payrolls) {
        if (text(row, "payroll_status").trimmed().toUpper() == QStringLiteral("PAID"))
            paid.insert(RowValue::integer(row, QStringLiteral("staff_id")), row);
    }
    while (QLayoutItem *item = m_payrollColumn->takeAt(0)) {
        if (QWidget *card = item->widget()) {
            // Out of the page at once (a button of it may still be
            // answering its click); gone when the event loop comes round.
            card->hide();
            card->setParent(nullptr);
            card->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. Deleting the item frees just that and
        // not the card, which is why the card is dealt with separately above.
        delete item;
    }
    // The previews decide which cards exist and in what order. A paid payroll whose staff_id has
    // no preview gets no card.
    for (const QVariantMap &preview : m_previews) {
        const qint64 staffId = RowValue::integer(preview, QStringLiteral("staff_id"));
        const auto found = paid.constFind(staffId);
        m_payrollColumn->addWidget(payrollCard(
            preview, found == paid.constEnd() ? std::nullopt : std::optional<QVariantMap>(*found), m_payrollCards));
    }
}

QWidget *StaffManagementPage::payrollCard(const QVariantMap &preview, const std::optional<QVariantMap> &paid,
                                          QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("payroll-card-%1").arg(RowValue::integer(preview, QStringLiteral("staff_id"))));
    // This has to be set before the card is first styled, because Qt does not apply a property
    // selector again by itself when the property changes later.
    card->setProperty("payrollCard", true);
    auto *layout = new QHBoxLayout(card);
    auto *lines = new QVBoxLayout;
    // For a paid month the lines come from the stored payroll, while the pay button below works on
    // the untouched preview.
    const QStringList breakdown = payrollBreakdown(shownFigures(preview, paid));
    for (int i = 0; i < breakdown.size(); ++i) {
        auto *line = new QLabel(breakdown.at(i), card);
        line->setObjectName(QStringLiteral("payroll-line-%1").arg(i + 1));
        if (i == 0 || i == 3) {
            QFont bold = line->font();
            bold.setBold(true);
            line->setFont(bold);
        }
        lines->addWidget(line);
    }
    layout->addLayout(lines, 1);
    if (!paid) {
        auto *pay = new QPushButton(QStringLiteral("PAY SALARY"), card);
        pay->setObjectName(QStringLiteral("payroll-pay"));
        pay->setAutoDefault(false);
        FilledButton::setIcon(pay, QStringLiteral("payments"));
        connect(pay, &QPushButton::clicked, this, [this, preview] { paySalary(preview); });
        layout->addWidget(pay, 0, Qt::AlignVCenter);
        return card;
    }
    // A copy is needed because paid refers to the caller's temporary, which is gone by the time
    // the button is clicked. The cancel button needs this payroll row and not the preview, as
    // cancelPayroll() reads the payroll's own id and salary_month.
    const QVariantMap row = *paid;
    layout->addWidget(MaterialIcons::label(QStringLiteral("check_circle"), ThemePalette::color(ThemeColor::Success),
                                           ThemePalette::kSpaceWide + 4, QString(), card),
                      0, Qt::AlignVCenter);
    auto *label = new QLabel(QStringLiteral("PAID ") + shownDate(row, "paid_date"), card);
    label->setObjectName(QStringLiteral("payroll-paid"));
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::Success));
    layout->addWidget(label, 0, Qt::AlignVCenter);
    auto *cancel = new QToolButton(card);
    cancel->setObjectName(QStringLiteral("payroll-cancel"));
    cancel->setToolTip(QStringLiteral("Cancel Payroll"));
    MaterialIcons::setButtonIcon(cancel, QStringLiteral("cancel"), ThemePalette::color(ThemeColor::Error),
                                 QStringLiteral("Cancel Payroll"));
    connect(cancel, &QToolButton::clicked, this, [this, row] { cancelPayroll(row); });
    layout->addWidget(cancel, 0, Qt::AlignVCenter);
    return card;
}

void StaffManagementPage::stepPayrollMonth(int months)
{
    // Going through the 1st keeps the day from drifting over several steps, and addMonths()
    // carries over the year: January 2025 with -1 gives 1 December 2024. The attendance month is
    // separate and does not move along.
    m_payrollMonth = QDate(m_payrollMonth.year(), m_payrollMonth.month(), 1).addMonths(months);
    load();
}

void StaffManagementPage::paySalary(const QVariantMap &preview)
{
    const qint64 staffId = RowValue::integer(preview, QStringLiteral("staff_id"));
    // This looks at the payrolls already loaded and saves the user from filling in a form for a
    // month known to be paid. It reads nothing from the database.
    for (const QVariantMap &row : m_payrolls) {
        if (RowValue::integer(row, QStringLiteral("staff_id")) == staffId &&
            text(row, "payroll_status").trimmed().toUpper() == QStringLiteral("PAID")) {
            SnackBar::showError(this, QStringLiteral("Salary for this month is already paid."));
            return;
        }
    }
    // The net is taken once and used twice, as the amount on the save button and as the figure
    // given to the store. What the user agreed to is thus what the store gets to compare with.
    const double net = real(preview, "net_salary");
    QPointer<StaffEntryDialog> dialog =
        new StaffEntryDialog(QStringLiteral("Pay Salary • ") + text(preview, "staff_name"), 580,
                             QStringLiteral("Could not pay salary: "), this);
    const QStringList breakdown = payrollBreakdown(preview);
    for (int i = 0; i < breakdown.size(); ++i)
        dialog->addLine(QStringLiteral("pay-line-%1").arg(i + 1), breakdown.at(i), i == 0 || i == 3);
    dialog->addDate(QStringLiteral("pay-date"), QStringLiteral("Paid Date"), m_session.now().date());
    QComboBox *mode =
        dialog->addChoice(QStringLiteral("pay-mode"), QStringLiteral("Payment Mode"), kModes, kModes.first());
    QPlainTextEdit *notes = dialog->addNotes(QStringLiteral("pay-notes"), QStringLiteral("Notes"));
    // The month is fixed before the dialog opens, so the payment goes to the month whose figures
    // are on show even if m_payrollMonth changes in the meantime.
    const QDate month = m_payrollMonth;
    bool figuresChanged = false;
    StaffEntryDialog *form = dialog;
    // Catching this one error lets the save action end normally, so the dialog is accepted
    // although nothing was paid; figuresChanged records the difference. Other exceptions pass
    // through to the dialog, which stays open with what was typed.
    dialog->setSaveAction(QStringLiteral("PAY ") + MoneyText::screen(net), QStringLiteral("payments"), [&, form] {
        try {
            StaffPayrollStore(m_database)
                .payStaffSalary(staffId, month.year(), month.month(),
                                form->date(QStringLiteral("pay-date")).toString(Qt::ISODate), mode->currentText(),
                                notes->toPlainText(), net);
        } catch (const SalaryFiguresChangedError &) {
            // The dialog closes: its figures are stale, the page shows fresh ones.
            figuresChanged = true;
        }
    });
    const QPointer<StaffManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    delete dialog;
    if (!saved || !self || !stillShown())
        return;
    // The reload comes first so that the new figures are already on the page when the message asks
    // to check them. If the reload fails, changeAndReload() has shown that error and returns
    // false, and the message about new figures is left out.
    if (changeAndReload(QStringLiteral("Could not pay salary: "), {}) && figuresChanged)
        SnackBar::showError(
            this,
            QStringLiteral("Salary figures changed since this page loaded. Check the new figures and pay again."));
}

void StaffManagementPage::cancelPayroll(const QVariantMap &payroll)
{
    const QPointer<StaffManagementPage> self(this);
    // Takes the payroll row of a paid card, not its preview. The page and its visibility are
    // checked after the prompt because both can change while it is open. Giving back the deducted
    // advance is left to the store; the reload then redraws the cards from the new rows.
    if (!PasswordActionGuard::authorize(m_session, this, QStringLiteral("CANCEL PAYROLL"),
                                        QStringLiteral("Cancel %1 Payroll for %2? Any Salary Advance deduction will "
                                                       "be restored.")
                                            .arg(text(payroll, "salary_month"), text(payroll, "staff_name")),
                                        QStringLiteral("Cancel Payroll")) ||
        !self || !stillShown())
        return;
    const qint64 id = RowValue::integer(payroll, QStringLiteral("id"));
    changeAndReload(QStringLiteral("Could not cancel Payroll: "),
                    [&] { StaffPayrollStore(m_database).cancelStaffPayroll(id); });
}

} // namespace erp
