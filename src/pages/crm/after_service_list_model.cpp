/*
 * Feeds the After Service Call list. The paged base asks for rows by offset and limit, a lambda
 * fetches them from the store under the current filter, search and day, and data() turns a loaded
 * row into the card texts. A new query replaces those three fields before reloading, so the next
 * fetch sees them together.
 */
#include "pages/crm/after_service_list_model.h"

#include "models/crm/after_service_rules.h"
#include "utils/money.h"

namespace erp {

AfterServiceListModel::AfterServiceListModel(Database &database, QObject *parent)
    : PagedTableModel(
          {{QStringLiteral("after_service_number"), QStringLiteral("ASC")}},
          [this](int offset, int limit) {
              // The store takes the limit before the offset, the reverse of the lambda's own
              // parameters.
              return m_store.getAfterServiceLeadPage(m_filter, m_search, m_today, limit, offset);
          },
          kDefaultPageSize, parent),
      m_store(database)
{}

QVariant AfterServiceListModel::data(const QModelIndex &index, int role) const
{
    // Roles below TitleRole and rows past the loaded ones go to the base, so rowAt() below is
    // asked for an existing row.
    if (!index.isValid() || index.row() >= rowCount() || role < TitleRole)
        return PagedTableModel::data(index, role);
    const QVariantMap &row = rowAt(index.row());
    switch (role) {
    case TitleRole: {
        const QVariant name = row.value(QStringLiteral("customer_name"));
        return AfterServiceRules::ascNumber(row) + QStringLiteral(" • ") +
               (Lenient::isPresent(name) ? name.toString() : QStringLiteral("-"));
    }
    case ChipRole:
        return AfterServiceRules::listChip(row);
    case FactsRole:
        return AfterServiceRules::listFacts(row);
    case WhatsAppRole:
        return Lenient::toText(row.value(QStringLiteral("next_reminder_type"))) == QLatin1String("WhatsApp");
    default:
        return {};
    }
}

void AfterServiceListModel::setQuery(const QString &filter, const QString &search, const QDate &today)
{
    m_filter = filter;
    m_search = search;
    m_today = today;
    reload();
}

} // namespace erp

#include "moc_after_service_list_model.cpp"
