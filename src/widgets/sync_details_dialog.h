#pragma once

#include "database/sync/sync_review_list.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace erp {

// "Automatic sync": the controller's status, the download review count, the
// last completed download and every record that needs attention. Outbox rows
// carry a "Check resolved" button; the dialog only asks for the check, the
// status strip runs it.
class SyncDetailsDialog : public QDialog {
    Q_OBJECT

public:
    struct Summary {
        QString statusText;
        int downloadReviewCount = 0;
        QString lastDownloadCompleted;
    };

    static inline const QString kNote = QStringLiteral(
        "After reconciling local and server data, Check resolved verifies that they match. It never overwrites a "
        "conflict.");

    explicit SyncDetailsDialog(const Summary &summary, QWidget *parent = nullptr);

    // Reads the review list after the dialog is on screen; while it loads and
    // when it fails no rows are shown.
    void loadReviews(std::function<QList<SyncReviewRow>()> read);

    // "Local document-return #12: <message>" and the like.
    static QString reviewLine(const SyncReviewRow &row);
    // The review lines now shown, in order.
    QStringList reviewLines() const;
    bool reviewsLoaded() const { return m_loaded; }

Q_SIGNALS:
    void checkResolvedRequested(const QString &entity, qint64 localId);

private:
    void showReviews(const QList<SyncReviewRow> &rows);

    QVBoxLayout *m_reviews = nullptr;
    QList<QLabel *> m_lines;
    bool m_loaded = false;
};

} // namespace erp
