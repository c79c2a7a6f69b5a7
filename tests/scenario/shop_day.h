#pragma once

#include "main/brivane_zuri_app.h"
#include "services/session/secure_store.h"
#include "support/event_wait.h"
#include "widgets/host_window.h"
#include "widgets/host_window_bridge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class QLineEdit;

namespace erp {
class Database;
class PageStack;
class ServiceJobCardDetailsSheet;
class ServiceJobCardPage;
} // namespace erp

namespace erp::test {

// A shop's day with the whole program: the runner's window and bridge, the
// root object with the program's own pages and sync cycle, and one method
// per thing the user does, each driving the real widgets with keys and
// clicks and checking what the screen shows and what the file holds. A step
// that cannot go on stops with a fatal failure; the scenario checks
// HasFatalFailure() between steps (see SHOP_STEP).
class ShopDay : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- the program ----------------------------------------------------
    // Starts the program on the test's home folder with this secure store
    // (none: the program's own store over the desktop's secret service).
    // `landing`: the page it must open on.
    void startProgram(std::shared_ptr<SecureStore> secureStore = nullptr,
                      const QString &landing = QStringLiteral("login-page"));
    // The window's close button, "Close ERP", and the exit backup.
    void closeWithExitBackup();

public:
    // --- waiting and looking ---------------------------------------------
    // Runs the event loop until `done` holds or the time is up; false then.
    // As long as a loaded machine needs; it returns as soon as `done` holds.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = kGenerousWaitMs);
    static void settle();
    // The last snack bar text seen while waiting (it may be gone by now).
    static QString lastSnack();
    PageStack *appStack() const;
    // The page on top of the window's stack, and of the open workspace's.
    QWidget *top() const;
    QWidget *workspaceTop() const;
    // The top page of whichever stack the user works in (workspace first).
    QWidget *current() const;
    // The staff access gate covers every page.
    bool lockedOut() const;
    // The workspace's top page is the one of this object name.
    bool showing(const QString &name) const;
    QString snack() const;
    Database &db() const;
    qint64 count(const QString &sql, const QVariantList &args = {}) const;
    QVariant scalar(const QString &sql, const QVariantList &args = {}) const;

    // --- acting as the user ----------------------------------------------
    // The visible button under `root` whose drawn text (or tool tip) is this.
    static QAbstractButton *button(QWidget *root, const QString &text);
    static void click(QWidget *root, const QString &text);
    // A click at this point of `area`, on whatever widget is drawn there.
    static void clickAt(QWidget *area, const QPoint &point);
    template <typename T> static T *child(QWidget *root, const QString &name)
    {
        T *found = root ? root->findChild<T *>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Types into the widget that has the keyboard focus.
    static void typeHere(const QString &text);
    // Clicks into the field, clears it and types.
    static void typeInto(QWidget *field, const QString &text);
    // One line in the run's output ("[ step ] ...").
    static void note(const char *kind, const char *text);
    // Answers the next modal dialog that is `what` (its class, or its object
    // name) once it shows, as the user would; `owner` (the window when none)
    // ends the watch when it goes.
    void onDialog(const QString &what, std::function<void(QDialog *)> act, QObject *owner = nullptr);

protected:
    // --- the day's steps -------------------------------------------------
    void chooseAdministratorPassword();
    void typeCompanySetup();
    void signInAgain(const QString &landing = QStringLiteral("dashboard-page"));
    void openWorkspace(const QString &key);
    void stockTheShelves();
    void firstBillForANewCustomer();
    void backFromThePreview();
    void secondBillForTheSameCustomer();
    void openBillFromTheList(const QString &number);
    // The visible back arrow in this page's own app bar; none when it shows none.
    static QAbstractButton *backArrow(QWidget *page);
    // Escape on the page the user works in, which shows its back arrow.
    void leaveThePage();
    void addPaymentOnTheFirstBill();
    void editTheAdvanceOfTheSecondBill();
    void quotationConvertedToABill();
    // Opens New Quotation, chooses one HDMI cable and types a new customer;
    // the quotation page is left on top of the workspace.
    void startACableQuotationFor(const QString &customer, const QString &mobile);
    // What the counter types for a new job card.
    struct NewJobCard {
        QString customer;
        QString mobile;
        QString device;
        QString check;
        QString estimate;
    };
    // The job card form from the service workspace, typed in; none when it did not open.
    ServiceJobCardPage *newJobCard(const NewJobCard &card);
    // Saves the form; its card becomes the one the sheet steps open.
    void saveTheJobCard(ServiceJobCardPage *form);
    void jobCardForANewCustomer(bool deviceLoginKept);
    ServiceJobCardDetailsSheet *openJobCardSheet();
    void partsAndLabourOnTheSheet();
    void completeTheJobCard();
    void serviceInvoiceSaved();
    void salesReturnAtTheCounter();
    void xeroxBillAtTheCounter();
    void softwareSaleAtTheDeveloperDesk();
    void stockOfTheDay();
    void reportsOfTheDay();
    void gstFilingOfTheDay();
    void backOfficeOfTheDay();
    // The payment details for the bills, typed and saved in Settings.
    void paymentDetailsInSettings();
    // A backup from the Backup & Restore page, taken while the window keeps answering.
    void backupOfTheDay();
    void accountForTheClerk();
    // The job card's device login, read back on its sheet after a restart.
    void deviceLoginReadBack();
    // Closes with the exit backup, starts again on the same folder and finds the day.
    void closeAndStartAgain();
    // Turns on the company server (a fake one on loopback) and checks that
    // the day goes up once.
    void connectAndUploadTheDay();
    // Types letters into the field and clicks the suggestion that names this.
    static void pickSuggestion(QLineEdit *field, const QString &letters, const QString &name);
    // Types letters into the product search under `root` and clicks the match.
    static void chooseProductIn(QWidget *root, const QString &letters, const QString &name);

    static constexpr int kUnansweredDialogMs = 15000;
    void watchForUnansweredDialogs();
    std::unique_ptr<QTimer> m_watchdog;
    QPointer<QWidget> m_openDialog;
    QElapsedTimer m_openSince;

    std::unique_ptr<HostWindow> window;
    std::unique_ptr<HostWindowBridge> bridge;
    std::unique_ptr<BrivaneZuriApp> app;
    std::shared_ptr<SecureStore> store;

    // What the day has made, for the later steps' checks.
    qint64 cameraId = 0;
    qint64 cableId = 0;
    qint64 firstBillId = 0;
    qint64 secondBillId = 0;
    qint64 customerId = 0;
    qint64 jobCardId = 0;
    QString jobCardNumber;
    // Typed into the company set-up when not empty.
    QString shopGstin;

    static inline const QString kPassword = QStringLiteral("Shop Owner 1");
    static inline const QString kCustomer = QStringLiteral("Asha Devi");
    static inline const QString kMobile = QStringLiteral("9876501234");
};

// Runs one step and ends the scenario when it failed fatally.
#define SHOP_STEP(call)                                                                                                \
    do {                                                                                                               \
        SCOPED_TRACE(#call);                                                                                           \
        ::erp::test::ShopDay::note("step", #call);                                                                     \
        call;                                                                                                          \
        if (HasFatalFailure())                                                                                         \
            return;                                                                                                    \
    } while (false)

} // namespace erp::test
