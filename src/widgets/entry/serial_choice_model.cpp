/*
 * Keeps the full serial list, a filtered copy that feeds the pages, and a set of ticked ids.
 * Filtering rebuilds only the copy, while the ticks and the units without a serial add up to one
 * total that is held against the quantity. Changes to either part repaint the check boxes and then
 * emit selectionChanged, so listeners read the new total.
 */
#include "widgets/entry/serial_choice_model.h"

namespace erp {

namespace {

QString textOf(const Row &serial, const QString &key)
{
    const QVariant value = serial.value(key);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// The page function reads m_filtered when called, so a reload pages through the latest filter
// result. m_serials is declared before m_filtered and must stay so, because the second is copied
// from the first.
SerialChoiceModel::SerialChoiceModel(Rows serials, qint64 quantity, QObject *parent)
    : PagedTableModel(
          {{QStringLiteral("serial_number"), QStringLiteral("Serial")}},
          [this](int offset, int limit) { return m_filtered.mid(offset, limit); }, kDefaultPageSize, parent),
      m_serials(std::move(serials)), m_filtered(m_serials), m_quantity(quantity)
{}

void SerialChoiceModel::setFilter(const QString &text)
{
    const QString filter = text.trimmed().toLower();
    m_filtered.clear();
    for (const Row &serial : m_serials) {
        // The space keeps the two fields apart: serial "A1" and barcode "23" do not match "123".
        // An empty filter matches every record.
        const QString haystack = textOf(serial, QStringLiteral("serial_number")) + QLatin1Char(' ') +
                                 textOf(serial, QStringLiteral("barcode"));
        if (haystack.toLower().contains(filter))
            m_filtered.append(serial);
    }
    reload();
    fetchMore(QModelIndex());
}

void SerialChoiceModel::setUnitsWithoutSerial(qint64 units)
{
    // The number is stored unchecked, so the caller keeps it within the quantity and the stock.
    m_unitsWithoutSerial = units;
    refreshChecks();
    Q_EMIT selectionChanged();
}

QList<qint64> SerialChoiceModel::chosenIds() const
{
    QList<qint64> ids;
    // Walks the full list, not the filtered one, so ticks hidden by the search are included.
    for (const Row &serial : m_serials) {
        if (m_chosen.contains(idOf(serial)))
            ids.append(idOf(serial));
    }
    return ids;
}

Rows SerialChoiceModel::chosenRows() const
{
    Rows rows;
    for (const Row &serial : m_serials) {
        if (m_chosen.contains(idOf(serial)))
            rows.append(serial);
    }
    return rows;
}

void SerialChoiceModel::setChosen(const QList<qint64> &ids)
{
    // Replaces the ticks without testing the quantity or the list. The caller passes ids of listed
    // records, since totalSelected counts whatever is in the set.
    m_chosen = QSet<qint64>(ids.begin(), ids.end());
    refreshChecks();
    Q_EMIT selectionChanged();
}

bool SerialChoiceModel::toggle(qint64 id)
{
    // Unticking is allowed at any total; only a new tick has to pass mayTick.
    if (m_chosen.contains(id))
        m_chosen.remove(id);
    else if (mayTick(id))
        m_chosen.insert(id);
    else
        return false;
    refreshChecks();
    Q_EMIT selectionChanged();
    return true;
}

QVariant SerialChoiceModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &serial = rowAt(index.row());
    if (role == Qt::DisplayRole)
        return label(serial);
    if (role == Qt::CheckStateRole)
        return m_chosen.contains(idOf(serial)) ? Qt::Checked : Qt::Unchecked;
    return PagedTableModel::data(index, role);
}

Qt::ItemFlags SerialChoiceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const qint64 id = idOf(rowAt(index.row()));
    // With quantity 3, two ticks and one unit fill the total: unticked rows become disabled, while
    // ticked ones stay enabled so they can be released.
    if (m_chosen.contains(id) || mayTick(id))
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsUserCheckable;
}

bool SerialChoiceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsEnabled))
        return false;
    const qint64 id = idOf(rowAt(index.row()));
    const bool tick = value.toInt() == Qt::Checked;
    // Setting the state a row already has must stop here, because toggle would reverse it.
    if (tick == m_chosen.contains(id))
        return false;
    return toggle(id);
}

qint64 SerialChoiceModel::idOf(const Row &serial)
{
    return serial.value(QStringLiteral("id")).toLongLong();
}

QString SerialChoiceModel::label(const Row &serial)
{
    const QString number = textOf(serial, QStringLiteral("serial_number"));
    return number.trimmed().isEmpty() ? textOf(serial, QStringLiteral("barcode")) : number;
}

bool SerialChoiceModel::mayTick(qint64 id) const
{
    return !m_chosen.contains(id) && totalSelected() < m_quantity;
}

void SerialChoiceModel::refreshChecks()
{
    // All loaded rows are announced, since reaching or leaving the quantity changes whether the
    // unticked ones are enabled. The test avoids a last row of -1.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

} // namespace erp

#include "moc_serial_choice_model.cpp"
