#pragma once

#include <QFrame>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// The lead's own fields on its detail page: the name in large type, then one
// line per field, a bold label and a selectable value ("-" when empty). The
// "Lost reason" line shows only on a Lost lead. Each value is named
// "lead-summary-<key>".
class LeadSummaryCard : public QFrame {
    Q_OBJECT

public:
    explicit LeadSummaryCard(const nlohmann::ordered_json &lead, QWidget *parent = nullptr);

    // The labels of the lines shown, top to bottom.
    QStringList labels() const { return m_labels; }

private:
    QStringList m_labels;
};

} // namespace erp
