#pragma once

#include "database/customers/customer_search_store.h"
#include "database/products/product_search_store.h"
#include "models/sales/quotation_lines.h"
#include "models/sales/sale_tax_heads.h"
#include "pages/quotation/quotation_page_inputs.h"
#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace erp {

class CustomerEntryController;
class CustomerEntryFields;
class Database;
class FastItemEntryRow;
class FastLabourEntryRow;
class PageStack;
class SessionContext;

// "New Quotation" / "Edit Quotation": customer, branch, GST type, product and
// labour lines, a flat discount and notes. Save writes the quotation (a new
// one with its "QUO-" number and customer in one transaction; an edit, with a
// customer typed anew, in one transaction too) and opens its preview; when the
// preview closes the page closes with its result or clears itself for the next
// quotation.
class QuotationPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kNumberPending = QStringLiteral("Generating...");

    // Builds the saved quotation's preview; the page pushes it on its stack.
    using PreviewFactory = std::function<QWidget *(const QVariantMap &quotation, const QList<QVariantMap> &items)>;

    QuotationPage(SessionContext &session, Database &database, PageStack *stack, QuotationPageInputs inputs = {},
                  QWidget *parent = nullptr);
    // The quotation with this id is read and edited (none: a new one);
    // `serviceReference` links a new quotation to that job card, whose
    // customer (`customerId`, when it is still stored) prefills the page.
    QuotationPage(SessionContext &session, Database &database, PageStack *stack, std::optional<qint64> quotationId,
                  const QString &serviceReference, std::optional<qint64> customerId = std::nullopt,
                  QWidget *parent = nullptr);
    ~QuotationPage() override;

    void setPreviewFactory(PreviewFactory factory) { m_previewFactory = std::move(factory); }

    bool canGoBack() const override { return !m_saving; }

    // The page's actions (its buttons run these).
    void saveQuotation();
    void addLabour();
    void addProductsInBulk();
    void openHistory();
    void setGstType(const QString &gstType);
    void setBranch(const QString &branch);
    // Adds the product or grows its line by the quantity.
    void quickAddProduct(const Product &product, qint64 quantity = 1);
    void removeLine(int index);

    // What the user sees and what the page holds.
    bool isEditing() const { return m_inputs.existingQuotation.has_value(); }
    bool isSaving() const { return m_saving; }
    const QuotationLines &lines() const { return m_lines; }
    QString branch() const { return m_branch; }
    QDateTime quotationDate() const { return m_date; }
    QString serviceReference() const { return m_serviceReference; }
    QString title() const;
    CustomerEntryController *customerController() const { return m_customer; }
    // The heads the place of supply gives: the branch's state against the customer's.
    SaleTaxHeads taxHeads() const;

private:
    void buildUi();
    QWidget *buildHeaderCard();
    QWidget *buildTotalsCard();
    void loadExistingQuotation();
    void loadQuotationNumber();
    bool commitPendingLabour(bool allowBlank);
    QVariantMap quotationValues() const;
    void afterPreview(const QVariantMap &saved, bool edited);
    void resetForNext();
    void focusQuantity(int index);
    void refresh();
    // Moves the GST choice to the heads the place of supply gives once that
    // changes (a new customer GSTIN or branch); a choice the user makes for
    // the same place stays, and so does "WITHOUT GST".
    void followPlaceOfSupply();
    void refreshLines();
    void refreshTotals();
    void setSaving(bool saving);
    void showMessage(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    QuotationPageInputs m_inputs;
    QString m_serviceReference;
    PreviewFactory m_previewFactory;

    CustomerSearchStore m_customerLookup;
    ProductSearchStore m_productLookup;
    QuotationLines m_lines;
    QString m_numberText;
    QDateTime m_date;
    QString m_branch;
    bool m_saving = false;
    QString m_placeHeads;

    CustomerEntryController *m_customer = nullptr;
    CustomerEntryFields *m_customerFields = nullptr;
    FastItemEntryRow *m_itemTable = nullptr;
    FastLabourEntryRow *m_labourTable = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_customerChip = nullptr;
    QLabel *m_dateLabel = nullptr;
    QComboBox *m_branchChoice = nullptr;
    QLabel *m_branchAddress = nullptr;
    QComboBox *m_gstChoice = nullptr;
    QLineEdit *m_discount = nullptr;
    QLabel *m_discountError = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
    QToolButton *m_saveAction = nullptr;
    QToolButton *m_historyAction = nullptr;
    QHash<QString, QLabel *> m_totals;
    QLabel *m_taxHeads = nullptr;
    QLabel *m_placeOfSupply = nullptr;
    QWidget *m_form = nullptr;
};

} // namespace erp
