// The module kalvo_xlsx: libxlsxwriter's functions for the XLSX exporter.

#include "platform/report/xlsx_writer_api.h"

#ifdef _WIN32
#define KALVO_MODULE_EXPORT __declspec(dllexport)
#else
#define KALVO_MODULE_EXPORT __attribute__((visibility("default")))
#endif

// C linkage keeps the exported name unmangled, so it stays equal to the string in KALVO_XLSX_API;
// the signature must match Kalvo_Xlsx_Api.
extern "C" KALVO_MODULE_EXPORT const report::Xlsx_Writer_Api* kalvo_xlsx_api() {
    // Filled by position, so the order must follow the fields of Xlsx_Writer_Api; being static,
    // the table outlives the call.
    static const report::Xlsx_Writer_Api api{
        &::workbook_new_opt,     &::workbook_set_properties, &::workbook_add_worksheet,
        &::workbook_add_format,  &::workbook_close,          &::lxw_workbook_free,
        &::worksheet_set_column, &::worksheet_write_number,  &::worksheet_write_string,
        &::format_set_bold,      &::format_set_align,        &::format_set_num_format,
        &::lxw_strerror,
    };
    return &api;
}
