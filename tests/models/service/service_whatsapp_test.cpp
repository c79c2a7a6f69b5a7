/*
 * Checks what is sent to a customer over WhatsApp: the link that opens a chat with a prepared
 * text, and the texts for a completed job and for an invoice. Message tests feed job card and bill
 * maps in and compare the result line by line, since spacing and order are part of the format.
 * Link tests take a host, a digits-only number and a message, and expect either a percent-encoded
 * https link or an ArgumentError. phoneDigits() turns a stored phone number into the digits that
 * the link needs.
 */
#include "models/service/service_whatsapp_link.h"
#include "models/service/service_whatsapp_messages.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace erp {
namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QString messageLines(const QStringList &rows)
{
    return rows.join(QLatin1Char('\n'));
}

TEST(ServiceWhatsAppLink, LinkIsHttpsWithTheMessageEncodedAsAComponent)
{
    const QUrl url = ServiceWhatsAppLink::link(ServiceWhatsAppLink::kDefaultHost, s("919876543210"),
                                               s("Hi Ravi,\nTotal: \u20B9150.00 & 5% off (A-b_c.d!~*')?=/#+"));
    // The message must survive as one query value. Left raw, "&" would end it and "#" would start
    // a fragment, so both are escaped, as are "+", "%", "=", "?" and "/". A space becomes %20
    // rather than "+", the newline %0A, and the rupee sign its three UTF-8 bytes. Comparing the
    // encoded form matters because a decoded one would hide these differences.
    EXPECT_EQ(url.toEncoded(),
              QByteArrayLiteral("https://wa.me/919876543210?text=Hi%20Ravi%2C%0ATotal%3A%20%E2%82%B9150."
                                "00%20%26%205%25%20off%20(A-b_c.d!~*')%3F%3D%2F%23%2B"));
    EXPECT_EQ(url.scheme(), s("https"));
    EXPECT_EQ(url.host(), s("wa.me"));
    EXPECT_EQ(url.path(), s("/919876543210"));
}

TEST(ServiceWhatsAppLink, RefusesHostsAndNumbersThatWouldSteerTheLink)
{
    struct Case {
        const char *host;
        const char *digits;
    };
    // The host has to be a bare name: a path, a user part, a scheme, a port or an empty text is
    // refused, since each would change where the link leads or leave it without a target. The
    // number may hold digits only, so slashes, dots and even a leading plus are refused, and so is
    // an empty one.
    const Case cases[] = {{"evil.example/x", "9198"},
                          {"user@evil.example", "9198"},
                          {"https://wa.me", "9198"},
                          {"", "9198"},
                          {"wa.me", ""},
                          {"wa.me", "91/../x"},
                          {"wa.me:8080", "9198"},
                          {"wa.me", "+9198"}};
    for (const Case &c : cases) {
        try {
            ServiceWhatsAppLink::link(s(c.host), s(c.digits), s("x"));
            // Reached only when link() did not throw, so an accepted bad input is reported with
            // its values.
            ADD_FAILURE() << "accepted " << c.host << " " << c.digits;
        } catch (const ArgumentError &error) {
            EXPECT_TRUE(error.toString().startsWith(s("Invalid argument(s): "))) << error.toString().toStdString();
        }
    }
    // Another configured host is used as given.
    EXPECT_EQ(ServiceWhatsAppLink::link(s("chat.example.in"), s("4479"), s("a b")).toEncoded(),
              QByteArrayLiteral("https://chat.example.in/4479?text=a%20b"));
}

// The notes hold typed text, a completion note and a checklist, followed by a stray line, so a
// message built from this card has to pick out the two completion parts. Amounts mix whole and
// decimal numbers, and the mobile number has outer spaces.
QVariantMap completedCard()
{
    return {{s("job_card_number"), s("JC-00042")},
            {s("customer_name"), s("Ravi Kumar")},
            {s("mobile_number"), s("  98765 43210 ")},
            {s("service_category"), s("Computer & Laptop")},
            {s("job_type"), s("Service / Repair")},
            {s("product_or_project"), s("Dell Inspiron")},
            {s("serial_number"), s("SN-9")},
            {s("complaint"), s("No power\nFan noise")},
            {s("technician"), s("Arun")},
            {s("estimate_amount"), 1500},
            {s("advance_amount"), 500.5},
            {s("balance_amount"), 999.5},
            {s("notes"), s("Received with charger\nTECHNICIAN COMPLETION NOTE:\nReplaced the adapter.\n"
                           "SERVICE COMPLETION CHECKLIST:\n- DONE: Power test\n- NOT DONE: Fan clean\n"
                           "  REASON: Part awaited\nstray line")}};
}

TEST(ServiceWhatsAppMessages, CompletedJobCardMessageLineForLine)
{
    const QString message = ServiceWhatsAppMessages::completedJobCardMessage(s("Brivane Traders"), completedCard());
    // The complaint keeps its two lines, the mobile number loses its outer spaces but keeps the
    // inner one, and 1500 is printed with two decimals. "Received with charger" and "stray line"
    // from the notes must not appear.
    EXPECT_EQ(message, messageLines({s("Brivane Traders - SERVICE JOB COMPLETED"),
                                     QString(),
                                     s("Job Card No: JC-00042"),
                                     s("Customer: Ravi Kumar"),
                                     s("Mobile: 98765 43210"),
                                     s("Category: Computer & Laptop"),
                                     s("Job Type: Service / Repair"),
                                     s("Product / Project: Dell Inspiron"),
                                     s("Serial Number: SN-9"),
                                     QString(),
                                     s("Complaint / Requirement:"),
                                     s("No power"),
                                     s("Fan noise"),
                                     QString(),
                                     s("Technician: Arun"),
                                     QString(),
                                     s("Estimate Amount: \u20B91500.00"),
                                     s("Advance Amount: \u20B9500.50"),
                                     s("Balance Amount: \u20B9999.50"),
                                     QString(),
                                     s("Service Status: Completed"),
                                     QString(),
                                     s("SERVICE COMPLETION CHECKLIST:"),
                                     s("- DONE: Power test"),
                                     s("- NOT DONE: Fan clean"),
                                     s("REASON: Part awaited"),
                                     QString(),
                                     s("TECHNICIAN COMPLETION NOTE:"),
                                     s("Replaced the adapter."),
                                     QString(),
                                     s("Thank you for choosing Brivane Traders.")}));

    // No serial line when it is empty, "-" for no technician, a missing
    // amount as 0.00 and an installation named as such.
    QVariantMap bare = completedCard();
    // insert() replaces the value under an existing key, so the serial number is present but empty
    // here, while the technician and the estimate are missing altogether.
    bare.insert(s("serial_number"), QString());
    bare.remove(s("technician"));
    bare.remove(s("estimate_amount"));
    bare.insert(s("job_type"), s("New Installation"));
    const QString plain = ServiceWhatsAppMessages::completedJobCardMessage(s("Brivane Traders"), bare);
    EXPECT_FALSE(plain.contains(s("Serial Number")));
    // Matching across the line breaks proves that the serial row disappears as a whole and leaves
    // just the one empty line before the complaint.
    EXPECT_TRUE(plain.contains(s("\nProduct / Project: Dell Inspiron\n\nComplaint / Requirement:\n")));
    EXPECT_TRUE(plain.contains(s("\nTechnician: -\n")));
    EXPECT_TRUE(plain.contains(s("\nEstimate Amount: \u20B90.00\n")));
    EXPECT_TRUE(plain.contains(s("\nJob Type: New Installation\n")));
}

TEST(ServiceWhatsAppMessages, CompletedNotesTakeTheLastRecord)
{
    struct Case {
        const char *name;
        const char *notes;
        QStringList expected;
    };
    // The expected text when no checklist line can be used; the cases below share it, with or
    // without a note after it.
    const QStringList none{s("SERVICE COMPLETION CHECKLIST:"), s("- No checklist recorded.")};
    // The completion heading decides whether a record exists: without it even a DONE line and a
    // note are ignored. The last heading wins, so "Old item" and "First" from the earlier record
    // are dropped, and the note is what stands between its own heading and that marker. Lines are
    // trimmed, which removes the three spaces before REASON, and the state words must be in
    // capitals.
    const QList<Case> cases{
        {"no notes", "", none},
        {"no marker", "TECHNICIAN COMPLETION NOTE:\nDone.\n- DONE: Cable", none},
        {"marker only", "SERVICE COMPLETION CHECKLIST:\nnothing useful", none},
        {"marker with note", "TECHNICIAN COMPLETION NOTE:\nAll fine\nSERVICE COMPLETION CHECKLIST:\n",
         none + QStringList{QString(), s("TECHNICIAN COMPLETION NOTE:"), s("All fine")}},
        {"two blocks",
         "TECHNICIAN COMPLETION NOTE:\nFirst\nSERVICE COMPLETION CHECKLIST:\n- DONE: Old item\n"
         "Reopened\nTECHNICIAN COMPLETION NOTE:\nSecond note\nline two\nSERVICE COMPLETION CHECKLIST:\n"
         "- NOT DONE: Battery\n   REASON: No stock\n- REASON: Ordered\n- DONE: Screen",
         {s("SERVICE COMPLETION CHECKLIST:"), s("- NOT DONE: Battery"), s("REASON: No stock"), s("- REASON: Ordered"),
          s("- DONE: Screen"), QString(), s("TECHNICIAN COMPLETION NOTE:"), s("Second note"), s("line two")}},
        {"lower case is not a checklist line",
         "SERVICE COMPLETION CHECKLIST:\n- done: Cable\n- DONE: Lens",
         {s("SERVICE COMPLETION CHECKLIST:"), s("- DONE: Lens")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServiceWhatsAppMessages::completedNotesForMessage(s(c.notes)), messageLines(c.expected)) << c.name;
}

TEST(ServiceWhatsAppMessages, InvoiceMessageLineForLineAndItsPaymentStatus)
{
    // The card's customer name differs from the bill's, so the expected message shows that the
    // bill's name is preferred. The mobile number comes from the card, trimmed but with its plus
    // and inner spaces kept.
    const QVariantMap card{{s("job_card_number"), s("JC-00042")},
                           {s("invoice_number"), s(" GST-00017 ")},
                           {s("customer_name"), s("Ravi (card)")},
                           {s("mobile_number"), s(" +91 98765 43210 ")}};
    // The bill carries a payment status, and the message shows it word for word instead of working
    // one out from the amounts.
    QVariantMap bill{{s("bill_number"), s("GST-00017")}, {s("customer_name"), s("Ravi Kumar")},
                     {s("grand_total"), 2360},           {s("received_amount"), 1000.0},
                     {s("balance_amount"), 1360.0},      {s("payment_status"), s("Partially Paid")}};
    EXPECT_EQ(
        ServiceWhatsAppMessages::invoiceMessage(s("Brivane Traders"), card, bill),
        messageLines({s("Brivane Traders - INVOICE"), QString(), s("Invoice No: GST-00017"), s("Job Card No: JC-00042"),
                      s("Customer: Ravi Kumar"), s("Mobile: +91 98765 43210"), QString(),
                      s("Invoice Total: \u20B92360.00"), s("Received: \u20B91000.00"), s("Balance: \u20B91360.00"),
                      s("Payment Status: Partially Paid"), QString(), s("Thank you for choosing Brivane Traders.")}));

    // Without a status of its own the bill's status follows its figures;
    // a missing received amount falls back to the advance paid.
    struct Case {
        const char *name;
        QVariant balance;
        QVariant received;
        QVariant advance;
        const char *status;
        double shownReceived;
    };
    // A balance of 0 or below is PAID, even when nothing was received. With money still due, 0
    // received is DUE and more is PARTIAL. In the last case a received amount of 0 is a real value
    // and hides the advance of 100, so the result is DUE; the advance counts only when no received
    // amount is there.
    const QList<Case> cases{
        {"settled", 0.0, 0.0, QVariant(), "PAID", 0.0},
        {"over-settled", -5.0, 10.0, QVariant(), "PAID", 10.0},
        {"nothing received", 250.0, 0.0, QVariant(), "DUE", 0.0},
        {"part received", 250.0, 100.0, QVariant(), "PARTIAL", 100.0},
        {"advance only", 250.0, QVariant(), 100.0, "PARTIAL", 100.0},
        {"received wins over advance", 250.0, 0.0, 100.0, "DUE", 0.0},
    };
    for (const Case &c : cases) {
        // The customer name is present but null, so the message has to fall back to the name on
        // the card.
        QVariantMap row{{s("balance_amount"), c.balance}, {s("customer_name"), QVariant()}};
        // The keys are added only for valid values, because a missing received amount and a
        // received amount of 0 lead to different results.
        if (c.received.isValid())
            row.insert(s("received_amount"), c.received);
        if (c.advance.isValid())
            row.insert(s("advance_paid"), c.advance);
        EXPECT_EQ(ServiceWhatsAppMessages::paymentStatus(row), s(c.status)) << c.name;
        const QString message = ServiceWhatsAppMessages::invoiceMessage(s("B"), card, row);
        // The newlines on both sides make this match a whole line, so a longer amount that merely
        // contains the expected digits would not pass.
        EXPECT_TRUE(message.contains(s("\nReceived: \u20B9") + QString::number(c.shownReceived, 'f', 2) + s("\n")))
            << c.name;
        EXPECT_TRUE(message.contains(s("\nCustomer: Ravi (card)\n"))) << c.name;
    }
}

TEST(ServiceWhatsAppLinkTest, PhoneDigitsNeverKeepATrunkOrInternationalPrefix)
{
    // Separators are stripped and a bare ten-digit number gets the country code 91. A single
    // leading 0 is dropped before that, and a leading 00 is treated like a plus, so 0091 and +91
    // give the same digits. Numbers that already carry a code, such as +44, are not given another.
    const struct {
        const char *stored;
        const char *digits;
    } cases[] = {
        {"98765 43210", "919876543210"},
        {"98765-43210", "919876543210"},
        {"+91 98765 43210", "919876543210"},
        {"919876543210", "919876543210"},
        {"09876543210", "919876543210"},
        {"0091 98765 43210", "919876543210"},
        {"+44 20 7946 0958", "442079460958"},
        {"12345", "12345"},
        {" - ", ""},
    };
    // A number too short to be complete passes through as it is, and one without digits becomes
    // empty, which link() then refuses.
    for (const auto &c : cases)
        EXPECT_EQ(ServiceWhatsAppLink::phoneDigits(s(c.stored)), s(c.digits)) << c.stored;
}

} // namespace
} // namespace erp
