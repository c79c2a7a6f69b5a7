#pragma once

#include "models/gst/gst_filing_rules.h"

#include <QByteArray>
#include <QString>

namespace erp {

// Reads a GSTR-2B statement downloaded from the GST portal: a file whose name
// ends in ".xlsx" (any case) as a workbook, whose first sheet with GSTIN and
// invoice number headers is the table, followed by the notes of its
// "B2B-CDNR" sheet when it has one; any other as UTF-8 CSV text
// (malformed sequences replaced). Files above 20 MiB, and files that give no
// invoice row, are refused. Failures are FormatErrors whose sentence says
// what is wrong with the file.
class GstTwoBFile {
public:
    static constexpr qint64 kMaxFileBytes = 20LL * 1024 * 1024;

    static GstRows read(const QString &path);
    static GstRows rowsOf(const QString &fileName, const QByteArray &bytes);
};

} // namespace erp
