// The SITE FUND tab of the staff workspace: cash handed to a staff member for
// work at a site, its expense entries, settling and cancelling.
#include "database/staff/staff_site_fund_store.h"
#include "pages/loan/loan_form_parts.h"
#include "pages/staff/staff_entry_dialog.h"
#include "pages/staff/staff_management_page.h"
#include "pages/staff/staff_row_list.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/password_action_guard.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Lists the site funds and lets the user issue, spend from, settle and cancel them. A list row
// carries its fund as a QVariantMap, and the row's buttons pass a copy of it to the action, which
// takes the id and the figures to show from there. Issuing, adding an expense and settling write
// from a dialog's save action and reload afterwards, while cancelling asks for the password and
// then writes as part of changeAndReload(). The expense details open in a second dialog, from
// which an entry can be deleted while the fund is open.
const QStringList kModes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"), QStringLiteral("Card")};
// The chosen wording itself is passed to the store as the category, so rewording an item changes
// what gets saved. The first item is the one preselected.
const QStringList kCategories{QStringLiteral("Petrol"), QStringLiteral("Travel"), QStringLiteral("Purchase"),
                              QStringLiteral("Food"), QStringLiteral("Other")};
// Compared with what status() returns, so it has to stay in upper case and without blanks around
// it.
const QString kOpen = QStringLiteral("OPEN");

QString text(const QVariantMap &row, const char *key)
{
    return RowValue::text(row, QString::fromLatin1(key));
}

double real(const QVariantMap &row, const char *key)
{
    return RowValue::real(row, QString::fromLatin1(key));
}

// Levels case and surrounding blanks before a comparison, so " Open" matches OPEN. An empty text
// stays empty, which the expense list relies on to tell an entry without a status.
QString status(const QVariantMap &row, const char *key)
{
    return text(row, key).trimmed().toUpper();
}

// Without a site name the words "Site Fund" take its place, so that the title never ends in a bare
// bullet.
QString fundTitle(const QVariantMap &fund)
{
    const QString site = text(fund, "site_name");
    return text(fund, "staff_name") + QStringLiteral(" • ") + (site.isEmpty() ? QStringLiteral("Site Fund") : site);
}

// The parent owns the button; the caller still has to connect it, and to put it into a layout
// where one is used. The texts are read as Latin-1, so a tip with characters outside that set
// needs another conversion.
QToolButton *iconButton(const char *name, const char *icon, const char *tip, ThemeColor colour, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(tip));
    MaterialIcons::setButtonIcon(button, QString::fromLatin1(icon), ThemePalette::color(colour),
                                 QString::fromLatin1(tip));
    return button;
}

} // namespace

QWidget *StaffManagementPage::buildSiteFundTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("site-fund-tab"));
    auto *column = new QVBoxLayout(tab);
    column->addWidget(toolbar(
        SiteFundTab, QStringLiteral("ISSUE SITE FUND"), QStringLiteral("account_balance_wallet"),
        [this] { newSiteFund(); }, false));
    // Needs the title label, and the elements of m_titles are null at first, so the toolbar() call
    // for this tab has to come before it.
    m_titles[SiteFundTab]->setText(QStringLiteral("Site Fund Management"));
    m_fundList = new StaffRowList(
        QStringLiteral("site-fund-list"),
        {{QString(),
          [](const QVariantMap &row) {
              // The three amounts are read from the row as they are and not derived from each
              // other here: a fund of 5000 with 1200 spent shows a balance of 3800 because the row
              // says so. The purpose adds a third line when there is one.
              QString lines = fundTitle(row) + QLatin1Char('\n') +
                              AppDate::display(row.value(QStringLiteral("issue_date"))) + QStringLiteral(" • ") +
                              text(row, "branch") + QStringLiteral(" • Issued ") +
                              MoneyText::screen(real(row, "amount")) + QStringLiteral(" • Spent ") +
                              MoneyText::screen(real(row, "spent_amount")) + QStringLiteral(" • Balance ") +
                              MoneyText::screen(real(row, "balance_amount"));
              if (!text(row, "purpose").isEmpty())
                  lines += QLatin1Char('\n') + text(row, "purpose");
              return lines;
          }}},
        [this](const QVariantMap &row, QWidget *parent) { return fundTrailing(row, parent); },
        QStringLiteral("No Site Funds issued."), 3, tab);
    column->addWidget(m_fundList, 1);
    return tab;
}

QWidget *StaffManagementPage::fundTrailing(const QVariantMap &fund, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(status(fund, "fund_status"), box);
    label->setObjectName(QStringLiteral("site-fund-status"));
    row->addWidget(label);
    QToolButton *view = iconButton("site-fund-view", "receipt_long", "View Site Expenses", ThemeColor::Primary, box);
    connect(view, &QToolButton::clicked, this, [this, fund] { showSiteExpenses(fund); });
    row->addWidget(view);
    // The expenses can be viewed whatever the status is, but changing the fund is offered only
    // while it is OPEN. A settled fund thus shows its status and the view button alone.
    if (status(fund, "fund_status") == kOpen) {
        QToolButton *add =
            iconButton("site-fund-add", "add_card", "Add Petrol / Travel / Purchase", ThemeColor::Primary, box);
        connect(add, &QToolButton::clicked, this, [this, fund] { addSiteExpense(fund); });
        row->addWidget(add);
        QToolButton *settle = iconButton("site-fund-settle", "task_alt", "Settle Site Fund", ThemeColor::Primary, box);
        // Like the other buttons here, this one keeps its own copy of the fund, because the
        // reference passed in need not outlive the call that builds the row.
        connect(settle, &QToolButton::clicked, this, [this, fund] { settleSiteFund(fund); });
        row->addWidget(settle);
        // The amounts are doubles, so the test is against the tolerance and not against exact
        // zero; a tiny rounding remainder still counts as nothing spent. Once 1200 has been spent
        // the button is missing and settling is what remains.
        if (real(fund, "spent_amount") <= Money::kTolerance) {
            QToolButton *cancel = iconButton("site-fund-cancel", "cancel", "Cancel Site Fund", ThemeColor::Error, box);
            connect(cancel, &QToolButton::clicked, this, [this, fund] { cancelSiteFund(fund); });
            row->addWidget(cancel);
        }
    }
    return box;
}

void StaffManagementPage::newSiteFund()
{
    // An empty list means the message has already been shown, and names.first() further down needs
    // at least one name.
    const QStringList names = staffChoices();
    if (names.isEmpty())
        return;
    // The chosen position in the names is used as the index into these rows, so both must have the
    // same order. Being a copy, the rows do not shift under the open dialog when the page loads
    // again.
    const Rows active = activeStaff();
    QPointer<StaffEntryDialog> dialog = new StaffEntryDialog(QStringLiteral("Issue Site Fund"), 620,
                                                             QStringLiteral("Could not issue Site Fund: "), this);
    QComboBox *staff = dialog->addChoice(QStringLiteral("fund-staff"), QStringLiteral("Staff"), names, names.first());
    dialog->addDate(QStringLiteral("fund-date"), QStringLiteral("Issue Date"), m_session.now().date());
    QLineEdit *site = dialog->addText(QStringLiteral("fund-site"), QStringLiteral("Site / Customer / Location"));
    QLineEdit *purpose = dialog->addText(QStringLiteral("fund-purpose"), QStringLiteral("Purpose"), QString(),
                                         QStringLiteral("Example: CCTV installation site"));
    QLineEdit *amount = dialog->addAmount(QStringLiteral("fund-amount"), QStringLiteral("Fund Amount"));
    QComboBox *mode =
        dialog->addChoice(QStringLiteral("fund-mode"), QStringLiteral("Payment Mode"), kModes, kModes.first());
    dialog->pairLast();
    QLineEdit *reference = dialog->addText(QStringLiteral("fund-reference"), QStringLiteral("Reference"));
    QPlainTextEdit *notes = dialog->addNotes(QStringLiteral("fund-notes"), QStringLiteral("Notes"));
    StaffEntryDialog *form = dialog;
    // The locals are captured by reference, which holds as long as exec() keeps this function
    // running until the dialog is done. If amountOrRefused() throws, the store function is not
    // entered and no fund is issued.
    dialog->setSaveAction(QStringLiteral("ISSUE FUND"), QStringLiteral("account_balance_wallet"), [&, form] {
        StaffSiteFundStore(m_database)
            .issueStaffSiteFund(RowValue::integer(active.value(staff->currentIndex()), QStringLiteral("id")),
                                form->date(QStringLiteral("fund-date")).toString(Qt::ISODate), site->text(),
                                purpose->text(), StaffEntryDialog::amountOrRefused(amount), mode->currentText(),
                                reference->text(), notes->toPlainText());
    });
    // While the dialog runs, the page may be destroyed and take its child dialog along. The guard
    // for the page and the QPointer for the dialog cover this: delete on a null pointer does
    // nothing, and no member is touched unless self is still set.
    const QPointer<StaffManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    delete dialog;
    if (saved && self && stillShown())
        changeAndReload(QStringLiteral("Could not issue Site Fund: "), {});
}

void StaffManagementPage::showSiteExpenses(const QVariantMap &fund)
{
    const qint64 fundId = RowValue::integer(fund, QStringLiteral("id"));
    Rows entries;
    // The entries are read before any window is made, so a failed read leaves nothing to take down
    // again.
    try {
        entries = StaffSiteFundStore(m_database).getStaffSiteFundExpenses(fundId);
    } catch (const std::exception &) {
        // The details stay closed; the list still shows the fund's figures.
        return;
    }
    if (!stillShown())
        return;
    // Decided once from the row that was clicked and kept for as long as the dialog is open. It is
    // copied into the button maker below, which gives a fund that is not OPEN a read-only list.
    const bool open = status(fund, "fund_status") == kOpen;
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("site-fund-details-dialog"));
    dialog->setWindowTitle(QStringLiteral("Site Fund Details • ") + text(fund, "staff_name"));
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog->windowTitle(), dialog);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    QDialog *details = dialog;
    // Deletes one entry in a fixed order: password, store, close the details, reload the page. The
    // user then opens the fund again to see the remaining entries or to enter the corrected one.
    const auto remove = [this, details](const QVariantMap &entry) {
        // The password prompt runs its own event loop, during which the details dialog can
        // disappear. This pointer is therefore made before the prompt and asked again afterwards.
        const QPointer<QDialog> shown(details);
        if (!PasswordActionGuard::authorize(
                m_session, details, QStringLiteral("DELETE EXPENSE"),
                QStringLiteral("Delete %1 %2 from this open Site Fund? You can add the corrected entry again.")
                    .arg(text(entry, "category"), MoneyText::screen(real(entry, "amount"))),
                QStringLiteral("Delete Site Expense")) ||
            !stillShown())
            return;
        try {
            StaffSiteFundStore(m_database).deleteStaffSiteFundExpense(RowValue::integer(entry, QStringLiteral("id")));
        } catch (const std::exception &error) {
            // The message goes on top of the details dialog if that is still there, otherwise on
            // the page. The dialog stays open, since its entries have not changed.
            ScreenFailure::show(shown ? static_cast<QWidget *>(shown.data()) : this,
                                QStringLiteral("Could not correct Site Expense: "), error);
            return;
        }
        // The list in the dialog was filled once and still contains the deleted entry, so the
        // dialog is closed and not refreshed. The reload after it brings the fund's new spent
        // amount and balance to the page.
        if (shown)
            shown->accept();
        changeAndReload(QStringLiteral("Could not correct Site Expense: "), {});
    };
    auto *list = new StaffRowList(
        QStringLiteral("site-expense-list"),
        {{QString(),
          [](const QVariantMap &entry) {
              QString subtitle = AppDate::display(entry.value(QStringLiteral("expense_date")));
              // Entries of type PURCHASE also show their state and notes. An empty state is shown
              // as ACTIVE, so one without a stored status reads "date • ACTIVE • notes". Other
              // entries have just the date on the second line.
              if (status(entry, "entry_type") == QStringLiteral("PURCHASE")) {
                  const QString state = status(entry, "entry_status");
                  subtitle += QStringLiteral(" • ") + (state.isEmpty() ? QStringLiteral("ACTIVE") : state) +
                              QStringLiteral(" • ") + text(entry, "notes");
              }
              return text(entry, "category") + QStringLiteral(" • ") + text(entry, "description") + QLatin1Char('\n') +
                     subtitle;
          }},
         {QString(), [](const QVariantMap &entry) { return MoneyText::screen(real(entry, "amount")); },
          Qt::AlignRight | Qt::AlignVCenter}},
        [open, remove](const QVariantMap &entry, QWidget *parent) -> QWidget * {
            // A delete button appears when three things hold: the fund is open, the entry is not
            // of type PURCHASE, and it has not been reversed. A petrol entry in an open fund gets
            // one; the same entry after settling does not. Returning null leaves the row without a
            // button.
            if (!open || status(entry, "entry_type") == QStringLiteral("PURCHASE") ||
                status(entry, "entry_status") == QStringLiteral("REVERSED"))
                return nullptr;
            QToolButton *button =
                iconButton("site-expense-delete", "delete", "Delete / Correct Site Expense", ThemeColor::Error, parent);
            // The button is its own context object, so the connection ends with it. Both remove
            // and the entry are captured by value and do not depend on the list's rows.
            QObject::connect(button, &QToolButton::clicked, button, [remove, entry] { remove(entry); });
            return button;
        },
        QStringLiteral("No Site Fund expenses entered."), 2, dialog);
    list->setFixedSize(700, 420);
    list->showRows(entries);
    layout->addWidget(list);
    auto *close = new QPushButton(QStringLiteral("CLOSE"), dialog);
    close->setObjectName(QStringLiteral("site-expense-close"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // this one and close the details.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The result is ignored, because a deletion has already done its own reload inside remove. Its
    // accept() merely ends this event loop; the dialog is deleted here, after the click handler
    // has returned, and not from within it.
    dialog->exec();
    delete dialog;
}

void StaffManagementPage::addSiteExpense(const QVariantMap &fund)
{
    QPointer<StaffEntryDialog> dialog =
        new StaffEntryDialog(QStringLiteral("Site Expense • ") + text(fund, "staff_name"), 560,
                             QStringLiteral("Could not save Site Expense: "), this);
    // The balance is the one from the clicked row and serves as information. The amount typed is
    // not compared with it here but goes to the store as it is.
    dialog->addLine(QStringLiteral("expense-available"),
                    QStringLiteral("Available Fund: ") + MoneyText::screen(real(fund, "balance_amount")), true);
    dialog->addDate(QStringLiteral("expense-date"), QStringLiteral("Expense Date"), m_session.now().date());
    QComboBox *category = dialog->addChoice(QStringLiteral("expense-category"), QStringLiteral("Category"), kCategories,
                                            kCategories.first());
    QLineEdit *description = dialog->addText(QStringLiteral("expense-description"), QStringLiteral("Description"));
    QLineEdit *amount = dialog->addAmount(QStringLiteral("expense-amount"), QStringLiteral("Amount"));
    QPlainTextEdit *notes = dialog->addNotes(QStringLiteral("expense-notes"), QStringLiteral("Notes"));
    const qint64 fundId = RowValue::integer(fund, QStringLiteral("id"));
    StaffEntryDialog *form = dialog;
    // Takes the fund by the id read beforehand, so the save does not depend on the list still
    // holding that row. A refused amount ends the action before the store function is entered.
    dialog->setSaveAction(QStringLiteral("SAVE EXPENSE"), QStringLiteral("save"), [&, form] {
        StaffSiteFundStore(m_database)
            .addStaffSiteFundExpense(fundId, form->date(QStringLiteral("expense-date")).toString(Qt::ISODate),
                                     category->currentText(), description->text(),
                                     StaffEntryDialog::amountOrRefused(amount), notes->toPlainText());
    });
    const QPointer<StaffManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    delete dialog;
    if (saved && self && stillShown())
        changeAndReload(QStringLiteral("Could not save Site Expense: "), {});
}

void StaffManagementPage::settleSiteFund(const QVariantMap &fund)
{
    const double balance = real(fund, "balance_amount");
    // Decides both the wording and whether a return mode is asked for. With 5000 issued and 3800
    // left, the user is told that 3800 comes back and picks how. With a balance of 0, or a
    // remainder within the tolerance, there is nothing to return and no choice is shown.
    const bool returns = balance > Money::kTolerance;
    QPointer<StaffEntryDialog> dialog = new StaffEntryDialog(QStringLiteral("Settle Site Fund"), 520,
                                                             QStringLiteral("Could not settle Site Fund: "), this);
    dialog->addLine(QStringLiteral("settle-text"),
                    returns ? QStringLiteral("Unused balance %1 will be recorded as money returned to %2.")
                                  .arg(MoneyText::screen(balance), m_session.company().businessName())
                            : QStringLiteral("The full Site Fund is used. No money is due back."));
    dialog->addDate(QStringLiteral("settle-date"), QStringLiteral("Settlement Date"), m_session.now().date());
    QComboBox *mode = returns ? dialog->addChoice(QStringLiteral("settle-mode"), QStringLiteral("Return Mode"), kModes,
                                                  kModes.first())
                              : nullptr;
    const qint64 fundId = RowValue::integer(fund, QStringLiteral("id"));
    StaffEntryDialog *form = dialog;
    // The mode choice is null when no money comes back, but the store call still takes a mode, so
    // the first one of the list fills the place. The balance is not passed on; the amount in the
    // text above is for the user to read.
    dialog->setSaveAction(QStringLiteral("SETTLE FUND"), QStringLiteral("task_alt"), [&, form] {
        StaffSiteFundStore(m_database)
            .settleStaffSiteFund(fundId, form->date(QStringLiteral("settle-date")).toString(Qt::ISODate),
                                 mode ? mode->currentText() : kModes.first());
    });
    const QPointer<StaffManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    delete dialog;
    if (saved && self && stillShown())
        changeAndReload(QStringLiteral("Could not settle Site Fund: "), {});
}

void StaffManagementPage::cancelSiteFund(const QVariantMap &fund)
{
    const QPointer<StaffManagementPage> self(this);
    // The prompt stands first so that the two checks see the page as it is after the prompt has
    // closed, and self is tested before the member call. The button is offered for an unspent
    // fund, but expenses may have been added since the list was loaded, so the decision is left to
    // the store and a refusal is shown by changeAndReload().
    if (!PasswordActionGuard::authorize(m_session, this, QStringLiteral("CANCEL FUND"),
                                        QStringLiteral("Cancel Site Fund %1 issued to %2? It can be cancelled only "
                                                       "before any site expense is entered.")
                                            .arg(MoneyText::screen(real(fund, "amount")), text(fund, "staff_name")),
                                        QStringLiteral("Cancel Site Fund")) ||
        !self || !stillShown())
        return;
    const qint64 id = RowValue::integer(fund, QStringLiteral("id"));
    changeAndReload(QStringLiteral("Could not cancel Site Fund: "),
                    [&] { StaffSiteFundStore(m_database).cancelStaffSiteFund(id); });
}

} // namespace erp
