#pragma once

#include "utils/row.h"

#include <QList>
#include <QString>

namespace erp {

// One customer's or walk-in buyer's period bills and sale return lines.
struct CustomerProfitGroup {
    // 0 or less for a walk-in group.
    qint64 customerId = 0;
    QString name;
    QString mobile;
    qint64 invoiceCount = 0;
    double salesRevenue = 0.0;
    double serviceRevenue = 0.0;
    double cost = 0.0;
    double grossProfit = 0.0;
};

// The CUSTOMER PROFIT rows, kept as each group's figures with its balance: a
// row's map ("customer_id", "name", "mobile", "invoice_count",
// "sales_revenue", "service_revenue", "cost", "gross_profit",
// "total_revenue", "profit_margin" and "balance") is made only when it is
// read, a page at a time for the table. A year holds tens of thousands of
// groups, whose maps cost more to make and free than the figures to read.
// Once a row is changed in place every row is held as its map.
class CustomerProfitRows {
public:
    class const_iterator {
    public:
        const_iterator(const CustomerProfitRows *rows, qsizetype index) : m_rows(rows), m_index(index) {}
        Row operator*() const { return m_rows->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_index != other.m_index; }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const CustomerProfitRows *m_rows;
        qsizetype m_index;
    };

    void append(const CustomerProfitGroup &group, double balance);
    qsizetype size() const { return m_figures.size(); }
    bool isEmpty() const { return m_figures.isEmpty(); }

    Row at(qsizetype index) const;
    // An empty row outside the list.
    Row value(qsizetype index) const;
    Row first() const { return at(0); }
    Row last() const { return at(size() - 1); }
    Row operator[](qsizetype index) const { return at(index); }
    // The row to change in place.
    Row &operator[](qsizetype index);
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // At most `limit` rows from `offset` on; all of them by default.
    Rows page(qsizetype offset = 0, qsizetype limit = -1) const;
    operator Rows() const { return page(); }

    // The sum of one key's values over the rows, in their order, as the
    // report's rules read a row's number.
    double sum(const QString &key) const;

    // Largest gross profit first; ties keep their order.
    void sortByGrossProfit();

private:
    struct Figures {
        CustomerProfitGroup group;
        double balance = 0.0;
    };
    static Row rowOf(const Figures &figures);
    // A row's number under `key` as its map would give it.
    static double numberOf(const Figures &figures, const QString &key);

    QList<Figures> m_figures;
    // Every row's map, once one is changed in place.
    Rows m_made;
};

} // namespace erp
