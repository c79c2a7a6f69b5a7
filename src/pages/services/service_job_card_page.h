#pragma once

#include "database/customers/customer_search_store.h"
#include "utils/row.h"
#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;

namespace erp {

class CustomerEntryController;
class CustomerEntryFields;
class Database;
class JobCardCredentialInputFields;
class PageStack;
class ServiceJobCardChecklistSection;
class SessionContext;

// "Service/Install JC": the entry form of one service or installation job
// card. It always begins a new card; once the first save commits it holds
// that card, and every later save from the form updates it.
class ServiceJobCardPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // What the form hands to the world outside it. The page fills each one
    // it is not given with the program's own (print dialog, Downloads folder,
    // desktop link handler, screens pushed on its stack).
    struct Actions {
        // True when the card was printed; false when the dialog was closed.
        std::function<bool(const QVariantMap &jobCard)> printJobCard;
        // The written file's path.
        std::function<QString(const QVariantMap &jobCard)> saveJobCardPdf;
        // Whether the link could be handed to a program.
        std::function<bool(const QUrl &url)> openUrl;
        // The job card workspace on this search text.
        std::function<void(const QString &search)> openWorkspace;
        std::function<void(const QVariantMap &jobCard)> openPreview;
    };
    using SavedCallback = std::function<void(const QVariantMap &jobCard)>;

    static inline const QString kTitle = QStringLiteral("Service/Install JC");

    // `prefill`: the converted quotation's or lead's values (may be empty).
    ServiceJobCardPage(SessionContext &session, Database &database, PageStack *stack, QVariantMap prefill = {},
                       SavedCallback onSaved = {}, Actions actions = {}, QWidget *parent = nullptr);
    ~ServiceJobCardPage() override;

    bool canGoBack() const override { return !m_saving; }
    // A saved card tells the opener to read its lists again.
    std::optional<QVariant> backResult() const override
    {
        return m_held ? std::optional<QVariant>(true) : std::nullopt;
    }

    // The page's actions, as its buttons run them.
    void saveJobCard();
    void addChecklistItem();
    void removeChecklistItem(int index);
    void selectServiceSerial();
    void clearServiceSerial();
    void sendJobCardWhatsApp();
    void printJobCard();
    void saveJobCardPdf();
    void openPreview();
    void openThisJobCard();
    void setCategory(const QString &category);
    void setJobType(const QString &jobType);
    void setJobCardDate(const QDate &date);
    void setDeliveryDate(const QDate &date);
    void setDeliveryTime(const QTime &time);
    void setPatternPoints(const QList<int> &points);
    // Replaces the picker: answers the chosen serial row, none when cancelled.
    using SerialPicker = std::function<std::optional<Row>(const std::optional<Row> &current)>;
    void setSerialPicker(SerialPicker picker) { m_serialPicker = std::move(picker); }

    // What the form holds and shows.
    QString jobCardNumber() const;
    QString category() const { return m_category; }
    QString jobType() const { return m_jobType; }
    QString jobStatus() const { return m_jobStatus; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool isInstallation() const;
    const std::optional<QVariantMap> &heldJobCard() const { return m_held; }
    const QStringList &checklistItems() const;
    const QString &carriedNotes() const { return m_carriedNotes; }
    const QString &estimateSource() const { return m_estimateSource; }
    const QList<QVariantMap> &quotationItems() const { return m_quotationItems; }
    const std::optional<Row> &selectedSerial() const;
    QDateTime jobCardDate() const { return m_jobCardDate; }
    QDateTime deliveryDate() const { return m_deliveryDate; }
    QTime deliveryTime() const { return m_deliveryTime; }
    QString complaintText() const;
    QString notesText() const;
    double estimate() const;
    double advance() const;
    double balance() const;

    CustomerEntryController *customerController() const { return m_customer; }

private:
    void buildUi();
    void buildTopBar(QVBoxLayout *outer);
    void buildKindChoices(QVBoxLayout *layout);
    void buildCustomerSection(QVBoxLayout *layout);
    void buildProductSection(QVBoxLayout *layout);
    void buildWarrantyAndLocation(QVBoxLayout *layout);
    void buildTechnicianSection(QVBoxLayout *layout);
    void buildNotesSection(QVBoxLayout *layout);
    void buildDocumentButtons(QVBoxLayout *layout);
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildMoney(QWidget *parent);
    QWidget *buildDelivery(QWidget *parent);
    QLabel *addSectionTitle(QVBoxLayout *layout, const QString &place, const QString &icon, QWidget *parent);
    void fillActions();
    void fillSystemActions();
    void openWorkspaceOnStack(const QString &search);
    void openPreviewOnStack(const QVariantMap &jobCard);
    void loadCustomers();
    void applyInitialData();
    void refresh();
    void readNextNumber();
    void refreshMoney();
    void setSaving(bool saving);
    bool validateForm();
    QVariantMap jobCardValues() const;
    void writeLogins(qint64 jobCardId, const QString &number);
    void refuseIfChangedElsewhere(qint64 jobCardId) const;
    void showNotice(const QString &text);
    void showError(const QString &text);
    void showSuccess(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    QVariantMap m_prefill;
    SavedCallback m_onSaved;
    Actions m_actions;
    SerialPicker m_serialPicker;
    CustomerSearchStore m_customerLookup;

    bool m_loading = true;
    bool m_saving = false;
    bool m_prefillCustomerChosen = false;
    QString m_category;
    // The number the first save would take, read for m_nextNumberCategory.
    QString m_nextNumber;
    QString m_nextNumberCategory;
    QString m_jobType;
    QString m_jobStatus;
    QList<int> m_pattern;
    QString m_carriedNotes;
    QString m_estimateSource;
    QList<QVariantMap> m_quotationItems;
    std::optional<QVariantMap> m_held;
    QDateTime m_estimateDate;
    QDateTime m_jobCardDate;
    QDateTime m_deliveryDate;
    QTime m_deliveryTime;

    CustomerEntryController *m_customer = nullptr;
    CustomerEntryFields *m_customerFields = nullptr;
    QWidget *m_form = nullptr;
    QToolButton *m_workspaceAction = nullptr;
    QLabel *m_headerTitle = nullptr;
    QLabel *m_number = nullptr;
    QPushButton *m_jobCardDateButton = nullptr;
    QComboBox *m_categoryChoice = nullptr;
    QComboBox *m_jobTypeChoice = nullptr;
    QProgressBar *m_loadingBar = nullptr;
    QLabel *m_productLabel = nullptr;
    QLineEdit *m_product = nullptr;
    QLabel *m_productError = nullptr;
    ServiceJobCardChecklistSection *m_section = nullptr;
    QLabel *m_estimateLabel = nullptr;
    QLineEdit *m_estimate = nullptr;
    QLabel *m_estimateSourceLine = nullptr;
    QLabel *m_estimateMoney = nullptr;
    QLineEdit *m_advance = nullptr;
    QLabel *m_advanceError = nullptr;
    QWidget *m_balanceBox = nullptr;
    QLabel *m_balanceIcon = nullptr;
    QLabel *m_balance = nullptr;
    QComboBox *m_paymentChoice = nullptr;
    QLineEdit *m_reference = nullptr;
    QLabel *m_deliveryDateLabel = nullptr;
    QPushButton *m_deliveryDateButton = nullptr;
    QTimeEdit *m_deliveryTimeEdit = nullptr;
    QComboBox *m_warrantyChoice = nullptr;
    QLabel *m_locationLabel = nullptr;
    QComboBox *m_locationChoice = nullptr;
    QLabel *m_technicianLabel = nullptr;
    QLineEdit *m_technician = nullptr;
    QWidget *m_credentialSection = nullptr;
    JobCardCredentialInputFields *m_credentials = nullptr;
    QPlainTextEdit *m_technicianNote = nullptr;
    QLabel *m_accessoriesLabel = nullptr;
    QPlainTextEdit *m_accessories = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_pdfButton = nullptr;
    QPushButton *m_whatsAppButton = nullptr;
    QHash<QString, QLabel *> m_titles;
};

} // namespace erp
