#pragma once

#include "database/sqlite/database.h"

#include <QDialog>
#include <QVariantMap>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace erp {

// "Status Details": a lead's figures, requirement, status history (or the lock
// notice), follow-ups and the buttons of the actions that fit it. The sheet
// only shows and chooses: a button that leads elsewhere closes it with its
// action, which the workspace then runs.
class CrmLeadDetailsSheet : public QDialog {
    Q_OBJECT

public:
    enum class Action {
        QuotationPreview,
        CreateQuotation,
        InvoicePreview,
        CancelSale,
        ViewLinkedInvoice,
        ViewJobCard,
        CancelService,
        CreateSalesBill,
        CreateJobCard,
        ConversionHistory,
        ChangeStatus,
        AddFollowup,
        CompleteFollowup,
    };

    struct Lists {
        Rows statusHistory;
        // In the order the sheet lists them.
        Rows followups;
        // Newest first.
        Rows conversions;
    };

    CrmLeadDetailsSheet(const QVariantMap &lead, const Lists &lists, QWidget *parent = nullptr);

    // "WhatsApp" runs this and leaves the sheet open.
    void setWhatsApp(std::function<void()> open) { m_whatsApp = std::move(open); }

    // The button that closed the sheet; none for "Close" or a dismissal.
    std::optional<Action> chosen() const { return m_chosen; }
    // The locking row of the chosen document button (sale or job card).
    const QVariantMap &saleRow() const { return m_saleRow; }
    const QVariantMap &jobCardRow() const { return m_jobCardRow; }
    bool isLocked() const { return m_locked; }

private:
    QWidget *buildFigures(const QVariantMap &lead);
    void addStatusHistory(QVBoxLayout *layout, const Rows &rows);
    void addLockNotice(QVBoxLayout *layout);
    void addFollowups(QVBoxLayout *layout, const Rows &rows);
    QWidget *buildButtons(const QVariantMap &lead, bool activeQuotation, bool pendingFollowup);
    void choose(Action action);

    std::function<void()> m_whatsApp;
    std::optional<Action> m_chosen;
    QVariantMap m_saleRow;
    QVariantMap m_jobCardRow;
    bool m_locked = false;
};

} // namespace erp
