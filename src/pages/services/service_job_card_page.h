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
    const QStringList &checklistItems() const { return m_checklist; }
    const QString &carriedNotes() const { return m_carriedNotes; }
    const QString &estimateSource() const { return m_estimateSource; }
    const QList<QVariantMap> &quotationItems() const { return m_quotationItems; }
    const std::optional<Row> &selectedSerial() const { return m_selectedSerial; }
    QDateTime jobCardDate() const { return m_jobCardDate; }
    QDateTime deliveryDate() const { return m_deliveryDate; }
    QTime deliveryTime() const { return m_deliveryTime; }
    QString complaintText() const;
    QString notesText() const;
    double estimate() const;
    double advance() const;
    double balance() const;

    CustomerEntryController *customerController() const { return m_customer; }
    CustomerEntryFields *customerFields() const { return m_customerFields; }
    QLabel *headerTitle() const { return m_headerTitle; }
    QLabel *numberLabel() const { return m_number; }
    QComboBox *categoryChoice() const { return m_categoryChoice; }
    QComboBox *jobTypeChoice() const { return m_jobTypeChoice; }
    QComboBox *paymentModeChoice() const { return m_paymentChoice; }
    QComboBox *warrantyChoice() const { return m_warrantyChoice; }
    QComboBox *locationChoice() const { return m_locationChoice; }
    QProgressBar *loadingBar() const { return m_loadingBar; }
    QLineEdit *productField() const { return m_product; }
    QLabel *productLabel() const { return m_productLabel; }
    QLabel *productError() const { return m_productError; }
    QLineEdit *serialField() const { return m_serial; }
    QLabel *serialLabel() const { return m_serialLabel; }
    QToolButton *clearSerialButton() const { return m_clearSerial; }
    QToolButton *pickSerialButton() const { return m_pickSerial; }
    QLineEdit *checklistEntry() const { return m_checklistEntry; }
    QPushButton *checklistAddButton() const { return m_checklistAdd; }
    QWidget *checklistView() const { return m_checklistView; }
    QLineEdit *estimateField() const { return m_estimate; }
    QLabel *estimateSourceLine() const { return m_estimateSourceLine; }
    QLabel *estimateMoney() const { return m_estimateMoney; }
    QLineEdit *advanceField() const { return m_advance; }
    QLabel *advanceError() const { return m_advanceError; }
    QLabel *balanceLabel() const { return m_balance; }
    QWidget *balanceBox() const { return m_balanceBox; }
    QLineEdit *referenceField() const { return m_reference; }
    QLineEdit *technicianField() const { return m_technician; }
    QLabel *technicianLabel() const { return m_technicianLabel; }
    QWidget *credentialSection() const { return m_credentialSection; }
    JobCardCredentialInputFields *credentialFields() const { return m_credentials; }
    QPlainTextEdit *technicianNoteField() const { return m_technicianNote; }
    QPlainTextEdit *accessoriesField() const { return m_accessories; }
    QPushButton *saveButton() const { return m_save; }
    QToolButton *workspaceAction() const { return m_workspaceAction; }
    QPushButton *previewButton() const { return m_previewButton; }
    QPushButton *openButton() const { return m_openButton; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *pdfButton() const { return m_pdfButton; }
    QPushButton *whatsAppButton() const { return m_whatsAppButton; }
    // The wording labels by their installation / service place name
    // ("product", "estimate", "delivery", ...).
    QLabel *sectionTitle(const QString &place) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildChecklist(QWidget *parent);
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
    void refreshChecklist();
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
    QString m_jobType;
    QString m_jobStatus;
    QStringList m_checklist;
    QList<int> m_pattern;
    QString m_carriedNotes;
    QString m_estimateSource;
    QList<QVariantMap> m_quotationItems;
    std::optional<Row> m_selectedSerial;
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
    QLabel *m_serialLabel = nullptr;
    QLineEdit *m_serial = nullptr;
    QToolButton *m_clearSerial = nullptr;
    QToolButton *m_pickSerial = nullptr;
    QLineEdit *m_checklistEntry = nullptr;
    QPushButton *m_checklistAdd = nullptr;
    QWidget *m_checklistView = nullptr;
    QVBoxLayout *m_checklistLayout = nullptr;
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
