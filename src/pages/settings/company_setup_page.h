#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class CompanyBranchCard;
class CompanyFormField;
class SessionContext;

// The company profile (the business identity on invoices and reports) and
// the additional branches. In first-run mode it is the screen sign-in opens
// while no company exists; it cannot be left until the company is saved, and
// `onCompleted` then moves on. In edit mode a save closes it.
class CompanySetupPage : public QWidget {
    Q_OBJECT

public:
    // Pairs of fields stand side by side from this form width.
    static constexpr int kPairWidth = 720;
    static constexpr int kMaxFormWidth = 980;
    static constexpr int kMessageMs = 4000;

    // A save reloads the session's company identity.
    CompanySetupPage(SessionContext &session, bool firstRun, std::function<void()> onCompleted,
                     QWidget *parent = nullptr);
    ~CompanySetupPage() override;

    bool isFirstRun() const { return m_firstRun; }
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    QString loadError() const;

    // Reads the profile and every branch into the form ("TRY AGAIN" after a failure).
    void load();
    // Validates and saves the profile and branches.
    void save();
    void addBranch();
    void removeBranch(int index);

    QString title() const;
    CompanyFormField *field(const QString &key) const;
    QList<CompanyBranchCard *> branchCards() const { return m_branches; }
    QPushButton *saveButton() const { return m_saveButton; }
    QToolButton *backButton() const { return m_backButton; }

Q_SIGNALS:
    // Edit mode: the page asks to be closed; true after a successful save.
    void closeRequested(bool saved);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    CompanyBranchCard *appendBranch();
    void placeInTabOrder(QWidget *card);
    void renumberBranches();
    void applyWidth();
    void setSaving(bool saving);
    // Puts the cursor in the first field that shows a rule's message.
    void focusFirstError();
    // The form opens ready for typing the business name.
    void focusFirstField();
    // Edit mode: leaves the page, on the enclosing navigator when there is one.
    void leave(bool saved);

    SessionContext &m_session;
    bool m_firstRun = false;
    std::function<void()> m_onCompleted;
    bool m_saving = false;
    bool m_shownOnce = false;

    QLabel *m_titleLabel = nullptr;
    QToolButton *m_backButton = nullptr;
    LoadState *m_states = nullptr;
    QScrollArea *m_formScroll = nullptr;
    QWidget *m_form = nullptr;
    QList<CompanyFormField *> m_fields;
    QList<QBoxLayout *> m_pairs;
    QVBoxLayout *m_branchList = nullptr;
    QList<CompanyBranchCard *> m_branches;
    QPushButton *m_saveButton = nullptr;
};

} // namespace erp
