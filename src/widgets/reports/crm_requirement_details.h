#pragma once

#include <QFrame>

class QLabel;

namespace erp {

// The read-only card with a lead's requirement text, selectable for copying.
class CrmRequirementDetails : public QFrame {
    Q_OBJECT

public:
    static inline const QString kEmptyText = QStringLiteral("No requirement details saved.");

    explicit CrmRequirementDetails(const QString &requirement, QWidget *parent = nullptr);

    // The text the card shows under its heading.
    QString shownText() const;

private:
    QLabel *m_text = nullptr;
};

} // namespace erp
