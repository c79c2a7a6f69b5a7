#pragma once

#include "data/api/import/local_server_review_item.h"
#include "data/api/import/local_server_sync_result.h"
#include "data/api/import/local_server_transaction_sync_result.h"

#include <QString>

#include <functional>
#include <optional>

class QFont;
class QFrame;
class QObject;
class QWidget;

namespace erp {

// The cards of the Review Cleanup list, and the height of each at a row
// width found by the same sums that lay the card out, so the list can size
// thousands of rows without building one.
class ServerSyncReviewCards {
public:
    static constexpr int kShownCandidates = 5;

    // What a card's buttons ask for; run queued on `context`, since the
    // action rebuilds the list and with it the button.
    struct Actions {
        QObject *context = nullptr;
        std::function<void(const LocalServerReviewItem &)> setMobile;
        std::function<void(const LocalServerReviewItem &)> assignSku;
        std::function<void(const LocalServerReviewItem &, const LocalServerReviewCandidate &)> link;
        std::function<void(const QString &billNumber)> updateSale;
    };

    static int itemHeight(const LocalServerReviewItem &item, const QFont &font, int width);
    static QFrame *item(const LocalServerReviewItem &item, const QFont &font, int width, const Actions &actions);

    static int emptyHeight(const QFont &font, int width);
    static QFrame *empty(const QFont &font, int width);

    static int masterRetryHeight(const LocalServerSyncResult &result, const QFont &font, int width);
    static QFrame *masterRetry(const LocalServerSyncResult &result, const QFont &font, int width);

    static int salesRetryHeight(const LocalServerTransactionSyncResult &result, const QFont &font, int width);
    static QFrame *salesRetry(const LocalServerTransactionSyncResult &result, const QFont &font, int width,
                              const Actions &actions);

    // A card inside the list cell's margins.
    static QWidget *inCell(QFrame *card);

    // The bill number of a Stage 2 review message that offers pushing the
    // local invoice over its server copy.
    static std::optional<QString> editedSaleBillNumber(const QString &message);
};

} // namespace erp
