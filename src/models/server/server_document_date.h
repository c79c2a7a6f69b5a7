#pragma once

#include <QString>

#include <optional>

namespace erp {

// The date of a server sale, quotation or purchase: any text the program
// reads as a calendar date (dd-MM-yyyy, d-M-yyyy, dd/MM/yyyy, yyyy-MM-dd),
// sent as "dd-MM-yyyy". A text that is no such date is refused before
// anything is sent, so the server never files a document under a date it
// cannot read or in an empty financial year.
class ServerDocumentDate {
public:
    static const QString kRefusal; // "Enter the date as DD-MM-YYYY."

    // "dd-MM-yyyy" of the date the trimmed text stands for; none when it is
    // no date of the years 1900 to 2199.
    static std::optional<QString> sentText(const QString &text);
};

} // namespace erp
