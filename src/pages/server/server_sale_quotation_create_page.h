#pragma once

#include "models/server/server_sale_quotation_rules.h"
#include "pages/server/document_line_card.h"
#include "pages/server/server_entry_page.h"
#include "pages/server/server_entry_parts.h"

#include <nlohmann/json_fwd.hpp>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace erp {

class SelectedRecordTile;

// Creates one sales invoice (sale mode) or one quotation directly on the
// company server: a server customer, branch, date, GST treatment and product
// lines picked from the server's masters, with the amount received now in
// sale mode. Nothing is written locally; the number comes from the server,
// shown in a dialog before the form closes with true. Saving, locking and
// closing as ServerEntryPage says.
class ServerSaleQuotationCreatePage : public ServerEntryPage {
    Q_OBJECT

public:
    // Quotation mode from the business hub (no client); sale mode from the
    // server sales list, which hands over its own client.
    ServerSaleQuotationCreatePage(OstrelServerConfig config, OstrelServerSession session, bool quotation,
                                  std::optional<OstrelApiClient> client = std::nullopt, QWidget *parent = nullptr);

    // Opens the picker for the customer.
    void pickCustomer();
    // Sets the GST type to the heads the chosen customer's place of supply gives.
    void followPlaceOfSupply();
    void appendProduct(const nlohmann::ordered_json &product) override;
    void save() override;

    bool isQuotation() const { return m_form.quotation; }
    int lineCount() const { return int(m_form.lines.size()); }
    ServerDocumentTotals totals() const;

protected:
    void applyState() override;

private:
    void refreshTotals();
    void saved(const nlohmann::ordered_json &answer);
    void collectForm();

    SaleQuotationForm m_form;
    SelectedRecordTile *m_customer = nullptr;
    QLineEdit *m_branch = nullptr;
    QLineEdit *m_date = nullptr;
    QComboBox *m_billType = nullptr;
    QComboBox *m_gstType = nullptr;
    QPushButton *m_addProduct = nullptr;
    QVBoxLayout *m_lineColumn = nullptr;
    QList<DocumentLineCard *> m_cards;
    ServerEntryParts::Totals m_totals;
    QLineEdit *m_received = nullptr;
    QComboBox *m_paymentMode = nullptr;
};

} // namespace erp
