#pragma once

#include "models/gst/gst_filing_filter.h"
#include "models/gst/gst_filing_view.h"

namespace erp {

class ReadPool;
class SqlReader;

// The rows the GST filing assistant works on for one branch and period, read
// in SQL instead of four whole tables: the GST bills (cancelled ones too, to
// count them) and the purchases of the branch and period, the lines of the
// active GST bills and of those purchases, and the posted returns dated in
// the period against GST bills and purchases. Dates and branches are
// selected by the same C++ rules the page applies in memory, called from SQL.
class GstFilingStore {
public:
    // With a pool, what is read apart from the bills is read on another of
    // its connections at the same time.
    explicit GstFilingStore(const SqlReader &reader, ReadPool *pool = nullptr);

    // The rows in the page's order: bills and purchases newest first, lines
    // by id. `version` goes into the result unchanged.
    GstFilingData load(const GstFilingFilter &filter, quint64 version) const;

private:
    const SqlReader &m_reader;
    ReadPool *m_pool = nullptr;
};

} // namespace erp
