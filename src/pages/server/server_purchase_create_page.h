#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "models/server/server_purchase_rules.h"
#include "pages/server/purchase_line_card.h"
#include "pages/server/server_entry_parts.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace erp {

// Creates one unpaid purchase bill directly on the company server: an
// existing server supplier typed by id (the server offers no supplier list
// here), the supplier's invoice number, date, branch, notes and product lines
// from the server's product master. Always saved with nothing paid, in cash,
// with CGST and SGST. Nothing is written locally.
//
// It closes with true after a confirmed save. A save whose outcome the client
// cannot confirm locks the form: the only way on is "Back — check server
// records", which closes it with false, as does the back action then.
class ServerPurchaseCreatePage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    ServerPurchaseCreatePage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent = nullptr);

    void addProduct();
    // Appends a line for a product, as a product chosen in the picker does.
    void appendProduct(const nlohmann::ordered_json &product);
    void save();

    bool isSaving() const { return m_saving; }
    bool isLocked() const { return m_locked; }
    QString errorText() const { return m_error; }
    int lineCount() const { return int(m_form.lines.size()); }
    ServerDocumentTotals totals() const { return ServerPurchaseRules::_totals(m_form.lines); }

    bool canGoBack() const override { return !m_saving; }
    std::optional<QVariant> backResult() const override;

Q_SIGNALS:
    void saveFinished();

private:
    void lineEdited(PurchaseLineCard *card, PurchaseLineCard::Field field, const QString &text);
    void removeLine(PurchaseLineCard *card);
    void applyState();
    void saved(const nlohmann::ordered_json &answer);
    void failed(std::exception_ptr error);
    OstrelApiClient client();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    std::optional<OstrelApiClient> m_client;
    PurchaseForm m_form;
    bool m_saving = false;
    bool m_locked = false;
    bool m_done = false;
    QString m_error;

    QLineEdit *m_supplier = nullptr;
    QLineEdit *m_invoice = nullptr;
    QLineEdit *m_date = nullptr;
    QLineEdit *m_branch = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_addProduct = nullptr;
    QVBoxLayout *m_lineColumn = nullptr;
    QList<PurchaseLineCard *> m_cards;
    ServerEntryParts::Totals m_totals;
    QLabel *m_errorLine = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_checkRecords = nullptr;
};

} // namespace erp
