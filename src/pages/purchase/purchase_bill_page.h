#pragma once

#include "database/products/product_search_store.h"
#include "models/purchases/purchase_line.h"
#include "models/purchases/purchase_totals.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

class Database;
class LookupListModel;
class PageStack;
class PurchaseItemsGrid;
class SessionContext;
class SuggestionPopup;

// What the purchase editor is opened for: a new bill (nothing), a bill
// from an open order (`purchaseOrder`), a saved bill to edit (`existing`, a
// row as the bill list gives it), a new order (`isOrder`) or an order to
// edit (`isOrder` and `existing`).
struct PurchaseBillPageInputs {
    bool isOrder = false;
    std::optional<QVariantMap> purchaseOrder;
    std::optional<QVariantMap> existing;
};

// "New Purchase Bill" / "Edit Purchase Bill" / "New Purchase Order" / "Edit
// Purchase Order": supplier, supplier bill number, date, branch, GST type,
// the GST-inclusive item rows, for bills the payment (possibly from a staff
// Site Fund) and the totals. A save writes the whole document in one
// transaction of its store and closes the page with true; a refused save
// keeps every entry on the page.
class PurchaseBillPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QStringList kPaymentModes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"),
                                                  QStringLiteral("Credit"), QStringLiteral("Site Fund")};

    PurchaseBillPage(SessionContext &session, Database &database, PageStack *stack, PurchaseBillPageInputs inputs = {},
                     QWidget *parent = nullptr);
    ~PurchaseBillPage() override;

    bool canGoBack() const override { return !m_saving; }

    // The page's actions (its controls run these).
    void save();
    void setBranch(const QString &branch);
    void setGstType(const QString &gstType);
    void setPaymentMode(const QString &mode);
    void setSiteFund(std::optional<qint64> fundId);
    void setPurchaseDate(const QDate &date);
    void chooseSupplier(const QVariantMap &supplier);
    // The row's serial / barcode dialog (bills only).
    void editSerialTracking(int row);

    // What the user sees and what the page holds.
    QString title() const;
    QString purchaseNumber() const { return m_purchaseNumber; }
    std::optional<QVariantMap> selectedSupplier() const { return m_selectedSupplier; }
    QString branch() const { return m_branch; }
    QString gstType() const { return m_gstType; }
    QString paymentMode() const { return m_paymentMode; }
    std::optional<qint64> siteFundId() const { return m_siteFundId; }
    QList<QVariantMap> availableSiteFunds() const;
    double selectedSiteFundAvailable() const;
    const QList<PurchaseLine> &lines() const;
    PurchaseTotals totals() const;
    bool isSaving() const { return m_saving; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool isBillFromOrder() const { return !m_inputs.isOrder && m_inputs.purchaseOrder && !m_inputs.existing; }
    std::optional<QVariantMap> source() const;
    void buildUi();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildPayment(QWidget *parent);
    QWidget *buildTotals(QWidget *parent);
    void loadData();
    void refreshSupplierSuggestions(const QString &text);
    void loadSiteFunds();
    void refreshSiteFunds();
    void refreshTotals();
    void pickDate();
    QVariantMap headerMap() const;
    void showMessage(const QString &text, bool success = false);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    PurchaseBillPageInputs m_inputs;
    ProductSearchStore m_productStore;

    QList<QVariantMap> m_suppliers;
    QList<QVariantMap> m_siteFunds;
    QList<QVariantMap> m_supplierMatches;
    std::optional<QVariantMap> m_selectedSupplier;
    std::optional<qint64> m_siteFundId;
    QString m_purchaseNumber;
    QString m_branch;
    QString m_paymentMode = QStringLiteral("Cash");
    QString m_gstType = PurchaseTotals::kCgstSgst;
    QString m_notes;
    bool m_saving = false;
    bool m_shown = false;
    bool m_siteFundsLoaded = false;

    QWidget *m_form = nullptr;
    QLabel *m_number = nullptr;
    QLineEdit *m_supplier = nullptr;
    LookupListModel *m_supplierModel = nullptr;
    SuggestionPopup *m_supplierPopup = nullptr;
    QLineEdit *m_invoiceNumber = nullptr;
    QLineEdit *m_date = nullptr;
    QComboBox *m_branchChoice = nullptr;
    QComboBox *m_gstChoice = nullptr;
    QComboBox *m_modeChoice = nullptr;
    PurchaseItemsGrid *m_grid = nullptr;
    QWidget *m_fundBox = nullptr;
    QComboBox *m_fundChoice = nullptr;
    QLabel *m_fundNote = nullptr;
    QLineEdit *m_paid = nullptr;
    QLabel *m_totalCard = nullptr;
    QLabel *m_paidCard = nullptr;
    QLabel *m_balanceCard = nullptr;
    QLabel *m_taxable = nullptr;
    QLabel *m_cgst = nullptr;
    QLabel *m_sgst = nullptr;
    QLabel *m_igst = nullptr;
    QLabel *m_grandTotal = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
