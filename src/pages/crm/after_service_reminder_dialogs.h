#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace erp {

// The small dialogs of an After Service Call reminder: what was said, the
// correction the customer needs, its completion and the satisfaction rating.
// Each answers none when cancelled.
class AfterServiceReminderDialogs {
public:
    struct Communication {
        QString staffName;
        QString customerResponse;
        QString notes;
        QString nextAction;
    };

    static std::optional<Communication> askCommunication(QWidget *parent, const QString &title);
    // "SAVE CORRECTION" only while the details hold more than blanks.
    static std::optional<QString> askCorrection(QWidget *parent, const QString &label, const QString &note);
    static bool confirmCorrectionDone(QWidget *parent, const QString &label);
    // 1 to 5, preset to 5.
    static std::optional<int> askSatisfaction(QWidget *parent, const QString &label);
};

} // namespace erp
