#pragma once

#include "models/server/server_purchase_rules.h"
#include "pages/server/purchase_line_card.h"
#include "pages/server/server_entry_page.h"
#include "pages/server/server_entry_parts.h"

#include <nlohmann/json_fwd.hpp>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace erp {

// Creates one unpaid purchase bill directly on the company server: an
// existing server supplier typed by id (the server offers no supplier list
// here), the supplier's invoice number, date, branch, notes and product lines
// from the server's product master. Always saved with nothing paid, in cash,
// with CGST and SGST. Nothing is written locally. Saving, locking and closing
// as ServerEntryPage says.
class ServerPurchaseCreatePage : public ServerEntryPage {
    Q_OBJECT

public:
    ServerPurchaseCreatePage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent = nullptr);

    void appendProduct(const nlohmann::ordered_json &product) override;
    void save() override;

    int lineCount() const { return int(m_form.lines.size()); }
    ServerDocumentTotals totals() const { return ServerPurchaseRules::_totals(m_form.lines); }

protected:
    void applyState() override;

private:
    void saved(const nlohmann::ordered_json &answer);

    PurchaseForm m_form;
    QLineEdit *m_supplier = nullptr;
    QLineEdit *m_invoice = nullptr;
    QLineEdit *m_date = nullptr;
    QLineEdit *m_branch = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_addProduct = nullptr;
    QVBoxLayout *m_lineColumn = nullptr;
    QList<PurchaseLineCard *> m_cards;
    ServerEntryParts::Totals m_totals;
};

} // namespace erp
