/*
 * Lets the user pick one bill from a searchable, paged list and hands the chosen row back. Typing
 * restarts a short timer, which then reads the first page in the background; showFirstPage keeps
 * those rows with the choice they were read for and resets the model. The model takes its first
 * page from those rows and reads later ones through the dialog's own database.
 */
#include "pages/returns/return_bill_chooser.h"

#include "utils/row_value.h"
#include "widgets/background_read.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

// "GST-00012" over "Ravi Kumar • Head Office".
class BillChoiceModel : public PagedTableModel {
public:
    BillChoiceModel(ReturnKind kind, FetchPage fetch, QObject *parent)
        : PagedTableModel({{QStringLiteral("id"), QStringLiteral("Bill")}}, std::move(fetch), kDefaultPageSize, parent),
          m_kind(kind)
    {}

protected:
    QVariant displayValue(const QVariantMap &row, int) const override
    {
        // Any kind other than sale uses the purchase number and the supplier's name.
        const bool sale = m_kind == ReturnKind::sale;
        return RowValue::text(row, sale ? QStringLiteral("bill_number") : QStringLiteral("purchase_number")) +
               QLatin1Char('\n') +
               RowValue::text(row, sale ? QStringLiteral("customer_name") : QStringLiteral("supplier_name")) +
               QStringLiteral(" • ") + RowValue::text(row, QStringLiteral("branch"));
    }

private:
    ReturnKind m_kind;
};

} // namespace

ReturnBillChooser::ReturnBillChooser(Database &database, ReturnKind kind, ReturnHistoryStore::BillChoice choice,
                                     const QString &title, QWidget *parent)
    : QDialog(parent), m_database(database), m_kind(kind), m_choice(std::move(choice))
{
    m_read = new BackgroundRead(database, this);
    setObjectName(QStringLiteral("return-bill-chooser"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search bill / party"));
    layout->addWidget(m_search);
    m_model = new BillChoiceModel(
        kind,
        [this](int offset, int limit) {
            if (offset == 0)
                return m_firstPage.mid(0, limit);
            std::optional<qint64> before;
            // Paging goes by the last loaded id, not by an offset. With 50 rows loaded, row 49's
            // id is passed as the bound for the next page.
            if (offset <= m_model->rowCount())
                before = RowValue::integer(m_model->rowAt(offset - 1), QStringLiteral("id"));
            // Uses the choice of the rows on screen, not m_choice, which may already hold a newer
            // search whose first page is still being read.
            return ReturnHistoryStore(m_database).eligibleBills(m_kind, m_shownChoice, before, limit);
        },
        this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list, 1);
    m_empty = new QLabel(QStringLiteral("No eligible original bills"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    layout->addWidget(m_empty);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Set before accept, so the row is there when the dialog closes; after Cancel it stays
        // empty.
        m_chosen = m_model->rowAt(index.row());
        accept();
    });
    auto *delay = new QTimer(this);
    delay->setSingleShot(true);
    delay->setInterval(200);
    // Each change restarts the 200 ms wait. Keys at 0, 150 and 300 ms cause one read, at about 500
    // ms.
    connect(m_search, &QLineEdit::textChanged, delay, qOverload<>(&QTimer::start));
    connect(delay, &QTimer::timeout, this, [this] {
        m_choice.search = m_search->text();
        reload();
    });
    resize(480, 520);
    reload();
}

void ReturnBillChooser::reload()
{
    // The read gets copies and the connection passed to it, and touches no member of the dialog.
    // The choice is captured again for the result, so the rows and their search stay paired.
    m_read->start(
        [kind = m_kind, choice = m_choice, limit = m_model->pageSize()](Database &connection) {
            return std::any(ReturnHistoryStore(connection).eligibleBills(kind, choice, std::nullopt, limit));
        },
        [this, choice = m_choice](const std::any &result, const QString &error) {
            // A failed read offers nothing, as a failed page does.
            showFirstPage(error.isEmpty() ? std::any_cast<Rows>(result) : Rows(), choice);
        });
}

void ReturnBillChooser::showFirstPage(QList<QVariantMap> rows, const ReturnHistoryStore::BillChoice &choice)
{
    // Both must be set before the model reloads, because its fetch callback reads them.
    m_firstPage = std::move(rows);
    m_shownChoice = choice;
    m_model->reload();
    // Fetches the first page now, so that the row count below is right without waiting for the
    // view to ask.
    if (m_model->canFetchMore({}))
        m_model->fetchMore({});
    m_empty->setVisible(m_model->rowCount() == 0);
    m_list->setVisible(m_model->rowCount() > 0);
}

bool ReturnBillChooser::isLoading() const
{
    return m_read->isRunning();
}

bool ReturnBillChooser::isEmptyShown() const
{
    // isVisible would be false for as long as the dialog itself is not shown; isHidden tells
    // whether the label was hidden.
    return !m_empty->isHidden();
}

} // namespace erp

#include "moc_return_bill_chooser.cpp"
