#pragma once

#include "widgets/entry/fast_labour_existing_row.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

class DefaultNumberFocus;
class EntryLinesModel;
class EntryLinesTable;

// The labour and service table of bills, quotations and job cards: the lines
// above one entry row of five fields with a live amount and "ADD LABOUR". The
// page owns the line data: it reads the fields when the row calls its add
// step, adds the line, resets the fields and hands the lines back. Enter in
// the rate or GST field adds; when the values are acceptable the focus goes
// back to the description for the next line.
class FastLabourEntryRow : public QWidget {
    Q_OBJECT

public:
    explicit FastLabourEntryRow(bool gstInvoice, QWidget *parent = nullptr,
                                const QString &title = QStringLiteral("Labour / Service"));

    void setOnAdd(std::function<void()> onAdd) { m_onAdd = std::move(onAdd); }
    void setRows(QList<FastLabourExistingRow> rows);
    void setEntryEnabled(bool enabled);
    void setGstInvoice(bool gstInvoice);

    // The entry fields, which the page reads and resets.
    QLineEdit *description() const { return m_description; }
    QLineEdit *hsn() const { return m_hsn; }
    QLineEdit *quantity() const { return m_quantity; }
    QLineEdit *rate() const { return m_rate; }
    QLineEdit *gst() const { return m_gst; }
    QPushButton *addButton() const { return m_add; }
    QString amountText() const;
    QString positionText() const;
    QString hintText() const;
    EntryLinesModel *linesModel() const { return m_model; }
    EntryLinesTable *linesTable() const { return m_table; }
    int resetCount() const { return m_resetCount; }

    // The button's action and that of Enter in the rate or GST field.
    void commitAndFocusNext();

private:
    void descriptionChanged(const QString &text);
    void refreshAmount();

    std::function<void()> m_onAdd;
    QList<FastLabourExistingRow> m_rows;
    EntryLinesModel *m_model = nullptr;
    EntryLinesTable *m_table = nullptr;
    QLabel *m_position = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_hsn = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_rate = nullptr;
    QLineEdit *m_gst = nullptr;
    QLabel *m_amount = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_hint = nullptr;
    DefaultNumberFocus *m_quantityFocus = nullptr;
    DefaultNumberFocus *m_rateFocus = nullptr;
    int m_resetCount = 0;
    QString m_lastDescription;
    bool m_enabled = true;
};

} // namespace erp
