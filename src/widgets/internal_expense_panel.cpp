/*
 * Lists the expenses of one side business and runs add, edit, voucher, cancel and delete on them.
 * load() reads the rows, showRows() rebuilds the list from them, and each card's menu carries its
 * own copy of the row into action(). action() picks the step, reloads after a completed change and
 * shows an exception as a snack bar, while a failed load goes to ScreenFailure::show(). The
 * developer flag decides which store is used and whether the add button exists.
 */
#include "widgets/internal_expense_panel.h"

#include "database/accounts/expense_store.h"
#include "database/esavai/esavai_expense_store.h"
#include "services/printing/internal_documents.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/cancellation_guard.h"
#include "widgets/internal_fields_dialog.h"
#include "widgets/pdf_output.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// The status shown in the list is not among the fields, so the dialog does not ask for it;
// cancelling is a step of its own.
const QStringList &expenseKeys()
{
    static const QStringList keys = {QStringLiteral("expense_date"), QStringLiteral("description"),
                                     QStringLiteral("amount"), QStringLiteral("payment_mode"),
                                     QStringLiteral("reference_number")};
    return keys;
}

QString entryOf(const QVariantMap &row)
{
    // Gives two lines: "Tea - <amount>" over "<date> / Cash / <status>". The cards and
    // shownEntries() share this text.
    return RowValue::plainText(row.value(QStringLiteral("description"))) + QStringLiteral(" - ") +
           MoneyText::inrAsStored(row.value(QStringLiteral("amount"))) + QLatin1Char('\n') +
           RowValue::plainText(row.value(QStringLiteral("expense_date"))) + QStringLiteral(" / ") +
           RowValue::plainText(row.value(QStringLiteral("payment_mode"))) + QStringLiteral(" / ") +
           RowValue::plainText(row.value(QStringLiteral("expense_status")));
}

} // namespace

const QStringList &InternalExpensePanel::menuValues()
{
    // These words are both the menu's texts and the values action() compares, so changing the
    // wording or case of one would cut it off from its branch. "add" is missing because it belongs
    // to the button and needs no row.
    static const QStringList values = {QStringLiteral("edit"), QStringLiteral("pdf"), QStringLiteral("print"),
                                       QStringLiteral("cancel"), QStringLiteral("delete")};
    return values;
}

InternalExpensePanel::InternalExpensePanel(SessionContext &session, Database &database, bool developer, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_developer(developer),
      m_output(std::make_unique<PdfOutput>(this))
{
    setObjectName(QStringLiteral("internal-expense-panel"));
    auto *buttons = new QHBoxLayout;
    // Only the developer side offers adding, since editOrAdd() has a call for an expense without
    // an id only there.
    if (m_developer) {
        auto *add = new QPushButton(QStringLiteral("Add Expense"), this);
        add->setObjectName(QStringLiteral("internal-expense-add"));
        connect(add, &QPushButton::clicked, this, [this] { action(QStringLiteral("add")); });
        buttons->addWidget(add);
    }
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("internal-expense-refresh"));
    refresh->setText(QStringLiteral("↻"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &InternalExpensePanel::load);
    buttons->addWidget(refresh);
    buttons->addStretch(1);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("internal-expense-list"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    // Has to come after m_list is created, because showRows() writes into it.
    load();
}

InternalExpensePanel::~InternalExpensePanel() = default;

void InternalExpensePanel::setPrintDialog(PrintDialogService *printDialog)
{
    m_output->setPrintDialog(printDialog);
}

void InternalExpensePanel::setFileDialogs(FileDialogs *fileDialogs)
{
    m_output->setFileDialogs(fileDialogs);
}

void InternalExpensePanel::load()
{
    try {
        Rows rows;
        if (m_developer) {
            for (const Row &row : ExpenseStore(m_database).getExpenses()) {
                // The match is exact, including case. editOrAdd() writes the same constant into
                // each saved expense; one saved with another category would not appear in this
                // list.
                if (row.value(QStringLiteral("category")).toString() == kDeveloperCategory)
                    rows.append(row);
            }
        } else {
            rows = EsavaiExpenseStore(m_database).esavaiExpenses();
        }
        // Reached only when reading succeeded, so a failing store leaves the earlier rows and
        // cards in place.
        showRows(rows);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, error);
    }
}

void InternalExpensePanel::showRows(const Rows &rows)
{
    m_rows = rows;
    m_list->clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A copy that each menu action captures, so an action still has its row after a reload has
        // replaced m_rows.
        const QVariantMap row = rows.at(i);
        auto *item = new QListWidgetItem(m_list);
        auto *card = new QWidget(m_list);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(8, 4, 8, 4);
        line->addWidget(new QLabel(entryOf(row), card), 1);
        auto *menuButton = new QToolButton(card);
        menuButton->setObjectName(QStringLiteral("internal-expense-actions"));
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(menuButton);
        // Queued, so the menu has closed and its click is finished before a dialog opens or a
        // reload clears the card that owns this menu.
        for (const QString &value : menuValues())
            menu->addAction(
                value, this, [this, value, row] { action(value, row); }, Qt::QueuedConnection);
        menuButton->setMenu(menu);
        line->addWidget(menuButton);
        // The item needs the card's size set explicitly, or the row would not be high enough for
        // both lines.
        item->setSizeHint(card->sizeHint());
        m_list->setItemWidget(item, card);
    }
}

QStringList InternalExpensePanel::shownEntries() const
{
    QStringList shown;
    for (const Row &row : m_rows)
        shown << entryOf(row);
    return shown;
}

void InternalExpensePanel::action(const QString &value, const std::optional<QVariantMap> &row)
{
    // A dialog's event loop may outlive the panel. The guarded pointer then turns null, and
    // neither the reload nor the snack bar touches the panel.
    const QPointer<InternalExpensePanel> alive(this);
    try {
        bool changed = false;
        if (value == QLatin1String("add") || value == QLatin1String("edit")) {
            if (value == QLatin1String("edit") && !row)
                return;
            // For "add" a row the caller may have passed is dropped, so the dialog starts from the
            // blank values.
            changed = editOrAdd(value == QLatin1String("edit") ? row : std::nullopt);
        } else if (!row) {
            // The remaining values all work on a row; a call without one ends quietly, and an
            // unknown value with a row does nothing either.
            return;
        } else if (value == QLatin1String("cancel") || value == QLatin1String("delete")) {
            changed = remove(*row, value == QLatin1String("delete"));
        } else if (value == QLatin1String("pdf") || value == QLatin1String("print")) {
            voucher(*row, value == QLatin1String("print"));
        }
        // `changed` stays false for a voucher and for a step that was given up, so the list is
        // read again only after a store call.
        if (changed && alive)
            load();
    } catch (const std::exception &error) {
        if (alive)
            SnackBar::showError(this, ScreenFailure::text(error));
    }
}

bool InternalExpensePanel::editOrAdd(const std::optional<QVariantMap> &row)
{
    const QVariantMap start =
        row ? *row
            : QVariantMap{{QStringLiteral("expense_date"), m_session.now().toString(Qt::ISODateWithMs)},
                          {QStringLiteral("description"), QString()},
                          {QStringLiteral("amount"), 0.0},
                          {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                          {QStringLiteral("reference_number"), QString()}};
    std::optional<QVariantMap> values =
        InternalFieldsDialog::internalFields(this, QStringLiteral("Expense"), start, expenseKeys());
    if (!values)
        return false;
    // A new developer expense is saved with no id at all, not with this 0.
    const qint64 id = row ? RowValue::integer(*row, QStringLiteral("id")) : 0;
    if (m_developer) {
        // Branch and category are not asked for, so they are put in after the dialog and replace
        // whatever it returned. With no active branch, value(0) gives an empty name instead of
        // failing.
        values->insert(QStringLiteral("branch"), m_session.company().activeBranchNames().value(0));
        values->insert(QStringLiteral("category"), kDeveloperCategory);
        ExpenseStore(m_database).saveExpense(*values, row ? std::optional<qint64>(id) : std::nullopt);
    } else {
        EsavaiExpenseStore(m_database).updateEsavaiExpense(id, *values);
    }
    return true;
}

bool InternalExpensePanel::remove(const QVariantMap &row, bool deleteIt)
{
    const QString verb = deleteIt ? QStringLiteral("delete") : QStringLiteral("cancel");
    // The guard is asked before either store is touched, and a refusal leaves the list without a
    // reload.
    if (!CancellationGuard::confirmAndAuthorize(m_session, this, RowValue::text(row, QStringLiteral("description")),
                                                verb + QStringLiteral(" expense"), kReversal))
        return false;
    const qint64 id = RowValue::integer(row, QStringLiteral("id"));
    if (m_developer) {
        if (deleteIt)
            ExpenseStore(m_database).deleteDeveloperExpense(id);
        else
            ExpenseStore(m_database).cancelExpense(id);
    } else {
        // Uses the update call with no field values and two flags of which exactly one is set:
        // cancelling passes true, false and deleting passes false, true.
        EsavaiExpenseStore(m_database).updateEsavaiExpense(id, {}, !deleteIt, deleteIt);
    }
    return true;
}

void InternalExpensePanel::voucher(const QVariantMap &row, bool print)
{
    const bool developer = m_developer;
    if (print) {
        // The print job has a fixed name, while a saved voucher takes its file name from the row.
        // The drawing function captures the row and flag by value, so it does not depend on the
        // panel.
        m_output->print(
            QStringLiteral("Document"), InternalDocuments::voucherPdf(row, developer),
            [row, developer](QPagedPaintDevice &device) { InternalDocuments::renderVoucher(device, row, developer); });
        return;
    }
    // The function refers to `row` and the local flag, so it may run only before save() returns.
    m_output->save(InternalDocuments::voucherFileName(row),
                   [&] { return InternalDocuments::voucherPdf(row, developer); });
}

} // namespace erp

#include "moc_internal_expense_panel.cpp"
