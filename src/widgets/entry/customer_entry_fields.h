#pragma once

#include "models/customers/customer.h"

#include <QWidget>

class QAction;
class QBoxLayout;
class QColor;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QToolButton;

namespace erp {

class CustomerEntryController;
class CustomerLookup;
class LookupListModel;
class SuggestionPopup;

// The customer block at the top of bills, quotations and job cards: the name
// with live suggestions, the note line, mobile and address with the list of
// customers already holding the typed mobile, and "More customer details".
// It shows and edits the page's controller and asks the page's look-up as the
// user types; it never touches the database.
class CustomerEntryFields : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTwoColumnWidth = 600;
    static constexpr int kGap = 16;
    static constexpr int kMatchListLimit = 6;
    static constexpr int kSuggestionPage = 50;
    static inline const QString kExactHeading =
        QStringLiteral("This mobile is already registered. Select the customer:");
    static inline const QString kNearHeading = QStringLiteral("Matching customers:");
    static inline const QString kChosenNote =
        QStringLiteral("Existing customer selected. Change contact details in Customer Master.");

    // `documentLabel`: "sale", "quotation" or "job card", for the note line.
    CustomerEntryFields(CustomerEntryController *controller, CustomerLookup *lookup, const QString &documentLabel,
                        QWidget *parent = nullptr);
    ~CustomerEntryFields() override;

    // False while the page saves or loads: every field, the clear button and
    // the match list are inactive.
    void setEntryEnabled(bool enabled);
    // The document's customer may not change.
    void setLocked(bool locked);

    // Shows the name and mobile errors under their fields; true when none.
    bool validate();

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *mobileField() const { return m_mobile; }
    QPlainTextEdit *addressField() const { return m_address; }
    QLineEdit *cityField() const { return m_city; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *gstField() const { return m_gst; }
    QLineEdit *whatsappField() const { return m_whatsapp; }
    QAction *clearAction() const { return m_clearAction; }
    QAction *lockAction() const { return m_lockAction; }
    QToolButton *moreDetailsToggle() const { return m_moreToggle; }
    QWidget *moreDetails() const { return m_more; }
    QLabel *noteLine() const { return m_note; }
    SuggestionPopup *suggestionPopup() const { return m_popup; }
    LookupListModel *suggestionModel() const { return m_suggestions; }
    // The match list under the mobile; hidden when it has no entries.
    QWidget *matchPanel() const { return m_matchPanel; }
    QLabel *matchHeading() const { return m_matchHeading; }
    QListView *matchList() const { return m_matchList; }
    LookupListModel *matchModel() const { return m_matches; }
    // Whether entry `row` of the match list holds exactly the typed mobile.
    bool isExactMatch(int row) const;
    QString nameError() const;
    QString mobileError() const;

Q_SIGNALS:
    // A customer was taken from the name's suggestions (Enter or a click).
    void suggestionPicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildNameField(const QColor &iconColour);
    void buildMobileAndAddress(const QColor &iconColour);
    void buildMatchPanel();
    void buildMoreDetails();
    // A row of two labelled fields (or one), kept for applyWidthRule.
    QBoxLayout *pairRow(QWidget *first, QWidget *second);
    void layOutFields();
    void buildLookups();
    void wireFields();
    void sync();
    void refreshSuggestions();
    void refreshMatches();
    void pickSuggestion(int row);
    void applyWidthRule();
    bool detailsReadOnly() const;

    CustomerEntryController *m_controller;
    CustomerLookup *m_lookup;
    QString m_documentLabel;
    bool m_enabled = true;
    bool m_locked = false;

    QLineEdit *m_name = nullptr;
    QAction *m_clearAction = nullptr;
    QAction *m_lockAction = nullptr;
    QLabel *m_nameError = nullptr;
    QLabel *m_note = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLabel *m_mobileError = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QWidget *m_matchPanel = nullptr;
    QLabel *m_matchHeading = nullptr;
    QListView *m_matchList = nullptr;
    QToolButton *m_moreToggle = nullptr;
    QWidget *m_more = nullptr;
    QLineEdit *m_city = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_gst = nullptr;
    QLineEdit *m_whatsapp = nullptr;
    QList<QBoxLayout *> m_pairs;
    QList<QWidget *> m_sized;

    QString m_query;
    LookupListModel *m_suggestions = nullptr;
    SuggestionPopup *m_popup = nullptr;
    QString m_matchQuery;
    QList<qint64> m_exactIds;
    LookupListModel *m_matches = nullptr;
};

} // namespace erp
