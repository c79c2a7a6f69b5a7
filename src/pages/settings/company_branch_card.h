#pragma once

#include <QFrame>
#include <QList>
#include <QVariantMap>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QToolButton;

namespace erp {

class CompanyFormField;

// One additional branch being edited on the company setup page: its stored
// id (0 for a branch not saved yet), nine texts and whether it is active.
class CompanyBranchCard : public QFrame {
    Q_OBJECT

public:
    // A new, empty, active branch.
    explicit CompanyBranchCard(QWidget *parent = nullptr);

    // Takes the values of a company_branches row: missing texts become empty,
    // a missing is_active counts as active, otherwise only 1 is active.
    void loadFrom(const QVariantMap &row);
    // The branch record for the store: id, the nine texts exactly as typed
    // and is_active 1 or 0.
    QVariantMap toMap() const;

    qint64 id() const { return m_id; }
    QString branchName() const;
    bool isActive() const;
    // "Branch " and the card's position counted from 1.
    void setPosition(int position);
    QString title() const;
    // Contact number and GSTIN side by side on a wide form.
    void setWide(bool wide);
    // Runs the name and GSTIN rules; true when both pass.
    bool validate();

    CompanyFormField *field(const QString &key) const;
    QCheckBox *activeSwitch() const { return m_active; }
    QToolButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(CompanyBranchCard *card);

private:
    qint64 m_id = 0;
    QLabel *m_title = nullptr;
    QCheckBox *m_active = nullptr;
    QToolButton *m_remove = nullptr;
    QList<CompanyFormField *> m_fields;
    QBoxLayout *m_pair = nullptr;
};

} // namespace erp
