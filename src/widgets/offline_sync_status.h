#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace erp {

class AutomaticSyncController;
class PageStack;
class SessionContext;
class SyncDetailsDialog;

// Middle layer around the page stack: a thin band along the bottom of the
// window that tells whether data stays on this device or syncs with the
// company server, with the outbox counts, a retry and the "Sync details"
// dialog. It keeps no state of its own: it reads the sync controller and the
// session whenever either may have changed. Nobody signed in: no band.
class OfflineSyncStatus : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMessageMs = 4000;

    OfflineSyncStatus(QWidget *child, PageStack *navigator, SessionContext &session, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    PageStack *navigator() const { return m_navigator; }

    // What the band shows now.
    QFrame *band() const { return m_band; }
    QLabel *statusLabel() const { return m_status; }
    QString iconName() const { return m_iconName; }
    QToolButton *detailsButton() const { return m_details; }
    QPushButton *retryButton() const { return m_retry; }
    // The open details dialog, if any.
    SyncDetailsDialog *detailsDialog() const;

    // The status line of the controller's state ("Local Only · ...").
    static QString statusLine(const AutomaticSyncController *controller);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void retry();
    void openDetails();
    void checkResolved(const QString &entity, qint64 localId);

    QWidget *m_child = nullptr;
    QPointer<PageStack> m_navigator;
    SessionContext &m_session;
    QPointer<AutomaticSyncController> m_controller;
    QFrame *m_band = nullptr;
    QLabel *m_icon = nullptr;
    QString m_iconName;
    QLabel *m_status = nullptr;
    QToolButton *m_details = nullptr;
    QPushButton *m_retry = nullptr;
    QPointer<SyncDetailsDialog> m_dialog;
};

} // namespace erp
