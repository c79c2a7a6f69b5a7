#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "models/server/server_sale_quotation_rules.h"
#include "pages/server/document_line_card.h"
#include "pages/server/server_entry_parts.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace erp {

class SelectedRecordTile;

// Creates one sales invoice (sale mode) or one quotation directly on the
// company server: a server customer, branch, date, GST treatment and product
// lines picked from the server's masters, with the amount received now in
// sale mode. Nothing is written locally; the number comes from the server.
//
// It closes with true after a confirmed save. A save whose outcome the client
// cannot confirm locks the form (no second invoice by accident): the only way
// on is "Back — check server records", which closes it with false, as does
// the back action then; the opener reloads to show what the server holds.
class ServerSaleQuotationCreatePage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // `client` is the opener's (the sales list hands over its own); without
    // one the page makes its own on first use.
    ServerSaleQuotationCreatePage(OstrelServerConfig config, OstrelServerSession session, bool quotation,
                                  std::optional<OstrelApiClient> client = std::nullopt, QWidget *parent = nullptr);

    // Opens the picker for the customer / for a product line.
    void pickCustomer();
    void addProduct();
    // Appends a line for a product, as a product chosen in the picker does.
    void appendProduct(const nlohmann::ordered_json &product);
    void save();

    bool isQuotation() const { return m_form.quotation; }
    bool isSaving() const { return m_saving; }
    // A save may have reached the server: nothing can be changed or saved.
    bool isLocked() const { return m_locked; }
    QString errorText() const { return m_error; }
    int lineCount() const { return int(m_form.lines.size()); }
    ServerDocumentTotals totals() const;

    bool canGoBack() const override { return !m_saving; }
    std::optional<QVariant> backResult() const override;

Q_SIGNALS:
    // A save ended, whatever its outcome (the created dialog may be showing).
    void saveFinished();

private:
    void lineEdited(DocumentLineCard *card, DocumentLineCard::Field field, const QString &text);
    void removeLine(DocumentLineCard *card);
    void refreshTotals();
    void applyState();
    void saved(const nlohmann::ordered_json &answer);
    void failed(std::exception_ptr error);
    void collectForm();
    OstrelApiClient client();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    std::optional<OstrelApiClient> m_client;
    SaleQuotationForm m_form;
    bool m_saving = false;
    bool m_locked = false;
    bool m_done = false;
    QString m_error;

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
    QLabel *m_errorLine = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_checkRecords = nullptr;
};

} // namespace erp
