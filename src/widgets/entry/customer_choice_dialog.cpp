/*
 * Lists the given customers and reports the one clicked. m_customers feeds the list model in
 * slices of maps, and choose turns the map of the clicked row back into a Customer, closes the
 * dialog and emits chosen. A caller that opens the dialog without blocking gets its answer from
 * that signal; going back only rejects, with no signal.
 */
#include "widgets/entry/customer_choice_dialog.h"

#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/trailing_icon_delegate.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// The entries may share a mobile and even a name, so a third line helps tell them apart: the
// address, or "Customer ID: 42" when the address is empty. A missing id is shown as 0.
QString entryText(const QVariantMap &row)
{
    const Customer customer = Customer::fromMap(row);
    const QString last = customer.address.isEmpty()
                             ? QStringLiteral("Customer ID: ") + QString::number(customer.id.value_or(0))
                             : customer.address;
    return customer.name + QLatin1Char('\n') + customer.mobile + QLatin1Char('\n') + last;
}

} // namespace

CustomerChoiceDialog::CustomerChoiceDialog(QList<Customer> customers, QWidget *parent)
    : QDialog(parent), m_customers(std::move(customers))
{
    setModal(true);
    setWindowTitle(QStringLiteral("Mobile already registered"));
    auto *title = new QLabel(QStringLiteral("Mobile already registered"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);

    auto *content = new QWidget(this);
    content->setFixedWidth(420);
    auto *intro = new QLabel(kIntro, content);
    intro->setWordWrap(true);

    m_model = new LookupListModel(
        [this](int offset, int limit) {
            // mid() cuts the slice to what exists: with 120 customers, offset 100 and limit 50
            // give the last 20, and an offset past the end gives an empty list.
            QList<QVariantMap> rows;
            for (const Customer &customer : m_customers.mid(offset, limit))
                rows.append(customer.toMap());
            return rows;
        },
        [](const QVariantMap &row, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return entryText(row);
            if (role == Qt::DecorationRole)
                return MaterialIcons::icon(QStringLiteral("chevron_right"),
                                           ThemePalette::color(ThemeColor::TextSecondary));
            return {};
        },
        50, this);
    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("customer-choice-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TrailingIconDelegate(m_list));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSpacing(2);
    m_model->restart();

    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(intro);
    contentLayout->addWidget(m_list);

    auto *back = new QPushButton(QStringLiteral("Go back"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addLayout(buttons);

    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
}

void CustomerChoiceDialog::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const Customer customer = Customer::fromMap(m_model->rowAt(row));
    // The customer is a local copy, so closing first does not affect it, and listeners run with
    // the dialog already closed. Emitting afterwards also works for a delete-on-close dialog,
    // since Qt frees it through deleteLater.
    accept();
    Q_EMIT chosen(customer);
}

} // namespace erp

#include "moc_customer_choice_dialog.cpp"
