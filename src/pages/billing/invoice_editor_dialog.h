#pragma once

#include "models/products/product.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

class BillDetailsPage;
class Database;
class SessionContext;

// "Edit Invoice <number>": changes a saved invoice one step at a time (its
// date, each line, new spare parts and labour, line removal, the initial
// advance). Every change is one store call; after it the bill is read again
// and the dialog shows what is stored. Text typed into a line stays while
// other changes reload the bill.
class InvoiceEditorDialog : public QDialog {
    Q_OBJECT

public:
    struct LineBuffer {
        QString name;
        QString qty;
        QString rate;
        QString hsn;
        QString gst;
    };

    InvoiceEditorDialog(SessionContext &session, Database &database, BillDetailsPage &page, QWidget *parent = nullptr);

    // The page read the bill again: lines and figures are redrawn.
    void billReloaded();

    // Runs one change: busy while it runs, then the bill read again and a
    // green message, or "Could not save invoice: " with the error.
    void save(const std::function<void()> &change, const QString &successMessage);

    void saveDate();
    void saveLine(qint64 lineId);
    void addPart();
    void addLabour();
    void saveAdvance();
    // The product chosen for the next part (copies its name, rate, HSN and GST).
    void chooseProduct(const Product &product);

    bool isBusy() const { return m_busy; }
    bool isGstBill() const;
    const QDateTime &invoiceDate() const { return m_invoiceDate; }
    void setInvoiceDate(const QDateTime &date);
    // The first day the date picker opens at: the working date, or the
    // nearest allowed day when it lies outside 2020 to 2100.
    QDate pickerStartDate() const;
    LineBuffer *buffer(qint64 lineId);

    // The controls, for the screen's tests.
    QLineEdit *lineField(qint64 lineId, const QString &field) const;
    QToolButton *lineAction(qint64 lineId, const QString &toolTip) const;
    QLineEdit *partField(const QString &label) const;
    QLineEdit *labourField(const QString &label) const;
    QLineEdit *advanceField(const QString &label) const;
    QLineEdit *productSearch() const { return m_productSearch; }
    QComboBox *productChoice() const { return m_productChoice; }
    QPushButton *actionButton(const QString &text) const;
    // The saved lines listed under each heading, by line id.
    QList<qint64> productLineIds() const { return m_productLineIds; }
    QList<qint64> labourLineIds() const { return m_labourLineIds; }
    QStringList summaryTexts() const;

private:
    QWidget *buildAddPart();
    QWidget *buildAddLabour();
    QWidget *buildAdvance();
    QWidget *lineCard(const QVariantMap &line);
    void rebuildLines();
    void refreshProducts();
    void setBusy(bool busy);
    qint64 billId() const;

    SessionContext &m_session;
    Database &m_database;
    BillDetailsPage &m_page;
    bool m_busy = false;
    QHash<qint64, LineBuffer> m_buffers;
    QDateTime m_invoiceDate;
    std::optional<Product> m_product;
    QList<qint64> m_productLineIds;
    QList<qint64> m_labourLineIds;

    QLabel *m_heading = nullptr;
    QPushButton *m_dateButton = nullptr;
    QVBoxLayout *m_productLines = nullptr;
    QVBoxLayout *m_labourLines = nullptr;
    QWidget *m_linesHost = nullptr;
    QLineEdit *m_productSearch = nullptr;
    QComboBox *m_productChoice = nullptr;
    QHash<QString, QLineEdit *> m_partFields;
    QHash<QString, QLineEdit *> m_labourFields;
    QHash<QString, QLineEdit *> m_advanceFields;
    QList<QWidget *> m_gstOnly;
    QList<QWidget *> m_actions;
    QLabel *m_summary[4] = {};
};

} // namespace erp
