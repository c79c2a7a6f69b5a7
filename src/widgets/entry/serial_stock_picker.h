#pragma once

#include "database/products/serial_stock_selection.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace erp {

class SerialChoiceModel;

// "Select serials • <product>": tick the serial records a line issues, and
// take units without a serial where untracked stock allows; Confirm only when
// the ticks and units make the quantity and the stock rule accepts them.
class SerialStockPicker : public QDialog {
    Q_OBJECT

public:
    SerialStockPicker(SerialStockSelection selection, const QString &productName, qint64 quantity,
                      const QList<qint64> &previous, QWidget *parent = nullptr);

    // The chosen rows, in the order of the serial list, once confirmed.
    const Rows &chosen() const { return m_result; }

    SerialChoiceModel *choices() const { return m_model; }
    QListView *list() const { return m_list; }
    QLineEdit *search() const { return m_search; }
    QLabel *summary() const { return m_summary; }
    // Null when there is no untracked stock.
    QWidget *withoutSerialRow() const { return m_withoutSerial; }
    QToolButton *removeOneButton() const { return m_removeOne; }
    QToolButton *addOneButton() const { return m_addOne; }
    QPushButton *confirmButton() const { return m_confirm; }
    qint64 unitsWithoutSerial() const { return m_units; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tickScanned(const QString &code);
    void refresh();
    void confirm();

    SerialStockSelection m_selection;
    qint64 m_quantity;
    qint64 m_units = 0;
    SerialChoiceModel *m_model = nullptr;
    QLabel *m_summary = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_withoutSerial = nullptr;
    QLabel *m_withoutSerialSubtitle = nullptr;
    QToolButton *m_removeOne = nullptr;
    QToolButton *m_addOne = nullptr;
    QListView *m_list = nullptr;
    QPushButton *m_confirm = nullptr;
    Rows m_result;
};

// Chooses the serial rows for `quantity` units of a product. An empty list
// when the product has no available serial records; the one serial at once
// when stock and serials are exactly one (unless reviewing); none when the
// user cancels. Throws StateError "Not enough stock for <name>. Available:
// <stock>." for a quantity not above 0 or above the stock.
std::optional<Rows> pickSerialStock(QWidget *context, const SerialStockSelection &selection, const QString &productName,
                                    qint64 quantity, const QList<qint64> &previous = {}, bool review = false);

} // namespace erp
