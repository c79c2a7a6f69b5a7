#pragma once

#include "utils/row.h"
#include "widgets/paged_table_model.h"

#include <QSet>

namespace erp {

// The available serial records of a serial picker as check rows, filtered by
// the typed text. Ticks live on the record ids, so rows hidden by the filter
// keep theirs; a row may be ticked only while the total is below the quantity.
class SerialChoiceModel : public PagedTableModel {
    Q_OBJECT

public:
    SerialChoiceModel(Rows serials, qint64 quantity, QObject *parent = nullptr);

    // Lower-cased, trimmed text searched in serial number and barcode.
    void setFilter(const QString &text);
    void setUnitsWithoutSerial(qint64 units);

    qint64 totalSelected() const { return m_chosen.size() + m_unitsWithoutSerial; }
    // The chosen ids, in the order of the serial list.
    QList<qint64> chosenIds() const;
    // The chosen rows, in the order of the serial list.
    Rows chosenRows() const;
    void setChosen(const QList<qint64> &ids);
    bool toggle(qint64 id);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    static qint64 idOf(const Row &serial);
    // The serial number when it has one, else the barcode.
    static QString label(const Row &serial);

Q_SIGNALS:
    void selectionChanged();

private:
    bool mayTick(qint64 id) const;
    void refreshChecks();

    Rows m_serials;
    Rows m_filtered;
    qint64 m_quantity;
    QSet<qint64> m_chosen;
    qint64 m_unitsWithoutSerial = 0;
};

} // namespace erp
