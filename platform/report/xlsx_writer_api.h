#pragma once

#include <xlsxwriter.h>

// The spreadsheet library (libxlsxwriter) as the XLSX exporter calls it:
// its functions reached through the module kalvo_xlsx, which the program
// loads the first time it writes a workbook, so a start never maps the
// library and its zip beneath it.
namespace report {

struct Xlsx_Writer_Api {
    decltype(&::workbook_new_opt) workbook_new_opt;
    decltype(&::workbook_set_properties) workbook_set_properties;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_close) workbook_close;
    decltype(&::lxw_workbook_free) lxw_workbook_free;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::format_set_bold) format_set_bold;
    decltype(&::format_set_align) format_set_align;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::lxw_strerror) lxw_strerror;
};

}  // namespace report

#define KALVO_XLSX_MODULE "kalvo_xlsx"
#define KALVO_XLSX_API "kalvo_xlsx_api"
using Kalvo_Xlsx_Api = const report::Xlsx_Writer_Api*();
