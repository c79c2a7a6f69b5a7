#pragma once

#include "database/customers/customer_search_store.h"
#include "database/products/product_search_store.h"
#include "database/sales/customer_document_store.h"
#include "models/customers/customer.h"
#include "models/products/product.h"
#include "models/sales/bill_figures.h"
#include "pages/billing/billing_page_inputs.h"
#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

namespace erp {

class CustomerEntryController;
class CustomerEntryFields;
class Database;
class FastItemEntryRow;
class FastLabourEntryRow;
class LoadState;
class PageStack;
class SessionContext;

// "New Bill": bill type and date, branch, customer, product lines (search,
// bulk, serial numbers), labour lines and the payment taken now; SAVE BILL
// posts everything in one sale and opens the bill's preview. Afterwards a bare
// page reloads for the next bill and any other closes with the saved bill.
class BillingPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kNumberPending = QStringLiteral("Will be generated on Save");

    // Builds the bill's preview; the page pushes it on its stack.
    using PreviewFactory =
        std::function<QWidget *(const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch)>;

    BillingPage(SessionContext &session, Database &database, PageStack *stack, BillingPageInputs inputs = {},
                QWidget *parent = nullptr);
    ~BillingPage() override;

    // The preview opens with the system's print and save dialogs unless a
    // factory is given.
    void setPreviewFactory(PreviewFactory factory) { m_previewFactory = std::move(factory); }

    bool canGoBack() const override { return !m_saving; }
    // Typed and unsaved: leaving asks first.
    bool mayLeave() override;
    bool hasTypedInput() const;
    void becameCurrent() override;

    // Operations of the screen (its buttons run these).
    void loadBillingData();
    void changeBillType(const QString &type);
    void setBillDate(const QDateTime &date);
    void addLabourToBill();
    void removeItem(int index);
    void removeLabour(int index);
    void saveBill();
    // Adds the product (or grows its line) by the quantity; false when
    // nothing changed.
    bool addProductDirect(const Product &product, qint64 quantity);
    void addProductsInBulk();
    void selectSerialsForBillItem(int index);
    void editItemGst(int index);
    void editLabourGst(int index);

    // What the user sees and what the page holds, for tests and screenshots.
    const QString &billType() const { return m_billType; }
    const QList<BillItem> &items() const { return m_items; }
    const QList<LabourItem> &labourItems() const { return m_labour; }
    const QMap<qint64, QList<qint64>> &serialSelections() const { return m_serialSelections; }
    QString branch() const { return m_branch; }
    QDateTime billDate() const { return m_billDate; }
    bool isSaving() const { return m_saving; }
    bool isChoosingStock() const { return m_choosingStock; }
    bool isLoading() const;
    BillFigures figures() const;
    // The heads the lines carry: the branch's state against the customer's.
    SaleTaxHeads taxHeads() const;
    CustomerEntryController *customerController() const { return m_customer; }

protected:
    // A click anywhere in the invoice date opens the date picker.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The first show says when the computer's date lies behind the bills.
    void showEvent(QShowEvent *event) override;

Q_SIGNALS:
    // A bill was posted (before its preview opens).
    void billSaved(const QVariantMap &bill);

private:
    void buildUi();
    QWidget *buildTypeCard();
    QWidget *buildBranchCard();
    QWidget *buildTotalsCard();
    void applyInitialInputs();
    QFuture<void> quickAddProduct(const Product &product);
    std::optional<QList<qint64>> chooseStock(const Product &product, qint64 quantity, bool review = false);
    bool commitPendingLabour(bool allowBlank);
    void quantityEdited(int index, const QString &text);
    void rateEdited(int index, const QString &text);
    void focusBillQuantity(const Product &product);
    void afterPreview(const QVariantMap &bill);
    void pickBillDate();
    void refresh();
    void refreshLines();
    void refreshTotals();
    void setSaving(bool saving);
    void showMessage(const QString &text, bool success = false);
    // The number the next GST and plain bill take, under their choices.
    void showNextNumbers();
    // Once per form: a computer's date set back behind the bills already made
    // would number new bills before them in the wrong year.
    void warnOfClockBehindBills();
    std::optional<Product> loadedProduct(qint64 id);
    // What the form holds that the user may have typed, to tell it from
    // what it opened with.
    QStringList typedState() const;

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    BillingPageInputs m_inputs;
    PreviewFactory m_previewFactory;

    QString m_billType = BillFigures::kGst;
    QDateTime m_billDate;
    QString m_branch;
    CustomerSearchStore m_customerLookup;
    ProductSearchStore m_productLookup;
    QList<BillItem> m_items;
    QList<LabourItem> m_labour;
    QMap<qint64, QList<qint64>> m_serialSelections;
    // Serials ticked for a line whose quantity changed since: the picker
    // opens with them still ticked (as far as they fit).
    QMap<qint64, QList<qint64>> m_serialSeeds;
    bool m_saving = false;
    bool m_choosingStock = false;
    bool m_initialApplied = false;
    bool m_customerLocked = false;
    QStringList m_openedState;
    bool m_clockChecked = false;

    CustomerEntryController *m_customer = nullptr;
    CustomerEntryFields *m_customerFields = nullptr;
    FastItemEntryRow *m_itemTable = nullptr;
    FastLabourEntryRow *m_labourTable = nullptr;
    QRadioButton *m_gstChoice = nullptr;
    QRadioButton *m_plainChoice = nullptr;
    QLabel *m_gstNext = nullptr;
    QLabel *m_plainNext = nullptr;
    QLabel *m_billNumber = nullptr;
    QLineEdit *m_dateField = nullptr;
    QComboBox *m_branchChoice = nullptr;
    QLabel *m_branchAddress = nullptr;
    QComboBox *m_paymentMode = nullptr;
    QLineEdit *m_received = nullptr;
    QPushButton *m_save = nullptr;
    QHash<QString, QLabel *> m_totals;
    QHash<QString, QWidget *> m_gstRows;
    QLabel *m_taxHeads = nullptr;
    QLabel *m_placeOfSupply = nullptr;
    LoadState *m_body = nullptr;
    QWidget *m_form = nullptr;
};

} // namespace erp
