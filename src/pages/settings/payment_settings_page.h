#pragma once

#include "widgets/stacked_page.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

class Database;
class DefaultAccountSettings;
class LoadState;
class PageStack;
class SessionContext;
class SettingsTile;

// The "Settings" workspace: the default account card, the tiles that open
// the other settings screens (each shown by role and permission, judged each
// time the hub is drawn) and the payment details that bills print. Only a
// user holding "settings" may change the payment details; others see them
// read-only.
class PaymentSettingsPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // `stack` is the navigator the tiles open their screens on.
    PaymentSettingsPage(SessionContext &session, Database &database, PageStack *stack, std::function<void()> logout,
                        QWidget *parent = nullptr);

    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    // Whether the signed-in user may change the payment details now.
    bool canEditPayment() const;
    // The titles of the tiles shown now, top to bottom.
    QStringList tileTitles() const;

    // Fills the six fields from the first payment row.
    void loadPaymentSettings();
    // Writes the six fields, trimmed, into the first row (or inserts it).
    void savePaymentSettings();

    void becameCurrent() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildBody(QWidget *body);
    void refreshAccess();
    void setSaving(bool saving);
    void open(QWidget *page);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack = nullptr;
    bool m_saving = false;
    bool m_shownOnce = false;

    LoadState *m_states = nullptr;
    DefaultAccountSettings *m_account = nullptr;
    QList<SettingsTile *> m_tiles;
    SettingsTile *m_mobileAccess = nullptr;
    SettingsTile *m_dataConnection = nullptr;
    SettingsTile *m_companyProfile = nullptr;
    SettingsTile *m_backup = nullptr;
    QList<QLineEdit *> m_fields;
    QPushButton *m_save = nullptr;
    std::function<void()> m_logout;
};

} // namespace erp
