/*
 * Builds one row of a serial inventory answer as JSON, with the id, serial number and product
 * taken from the caller and the other values fixed.
 */
#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <string>

namespace erp::test {

// A serial object of a server serial inventory page: an AVAILABLE serial
// without purchase origin, with every record field present.
inline nlohmann::ordered_json serialObject(qint64 id, const std::string &number, qint64 serverProduct)
{
    // Each inner pair starts with a string, so the library reads the whole list as an object and
    // not as an array. ordered_json keeps the keys in the order written here, where plain
    // nlohmann::json would sort them by name. Absent references are null while absent texts are
    // empty strings, so code reading a row meets both forms.
    return nlohmann::ordered_json{{"id", id},
                                  {"product_id", serverProduct},
                                  {"serial_number", number},
                                  {"barcode", ""},
                                  {"purchase_bill_id", nullptr},
                                  {"purchase_item_id", nullptr},
                                  {"purchase_number", ""},
                                  {"branch", "Head Office"},
                                  {"purchase_date", "2026-04-01"},
                                  {"status", "AVAILABLE"},
                                  {"sale_bill_id", nullptr},
                                  {"sale_bill_number", ""},
                                  {"customer_id", nullptr},
                                  {"customer_name", ""},
                                  {"service_job_card_id", nullptr},
                                  {"service_job_card_number", ""},
                                  {"warranty_months", 12},
                                  {"warranty_start_date", ""},
                                  {"warranty_end_date", ""},
                                  {"created_at", "2026-04-01 10:00:00"}};
}

} // namespace erp::test
