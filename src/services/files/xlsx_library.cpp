#include "services/files/xlsx_library.h"

#include "core/loaded_library.h"

#include <dlfcn.h>

namespace {

XlsxLibrary load()
{
    void *handle = loaded_library::open("libxlsxwriter.so.4",
                                        RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND,
                                        "Could not load libxlsxwriter");
    const auto bind = [handle](auto &slot, const char *name) {
        loaded_library::bind(handle, slot, name, "libxlsxwriter");
    };
    XlsxLibrary lib{};
    bind(lib.workbook_new, "workbook_new");
    bind(lib.workbook_new_opt, "workbook_new_opt");
    bind(lib.workbook_add_worksheet, "workbook_add_worksheet");
    bind(lib.workbook_add_format, "workbook_add_format");
    bind(lib.workbook_close, "workbook_close");
    bind(lib.format_set_bold, "format_set_bold");
    bind(lib.format_set_font_size, "format_set_font_size");
    bind(lib.format_set_font_color, "format_set_font_color");
    bind(lib.format_set_bg_color, "format_set_bg_color");
    bind(lib.format_set_pattern, "format_set_pattern");
    bind(lib.worksheet_write_string, "worksheet_write_string");
    bind(lib.worksheet_write_number, "worksheet_write_number");
    bind(lib.worksheet_activate, "worksheet_activate");
    bind(lib.worksheet_set_column, "worksheet_set_column");
    bind(lib.lxw_strerror, "lxw_strerror");
    bind(lib.format_set_num_format, "format_set_num_format");
    bind(lib.workbook_add_chart, "workbook_add_chart");
    bind(lib.chart_add_series, "chart_add_series");
    bind(lib.chart_series_set_categories, "chart_series_set_categories");
    bind(lib.chart_series_set_values, "chart_series_set_values");
    bind(lib.chart_series_set_name_range, "chart_series_set_name_range");
    bind(lib.chart_series_set_points, "chart_series_set_points");
    bind(lib.chart_title_set_name, "chart_title_set_name");
    bind(lib.chart_legend_set_position, "chart_legend_set_position");
    bind(lib.chart_axis_set_num_format, "chart_axis_set_num_format");
    bind(lib.chart_axis_set_reverse, "chart_axis_set_reverse");
    bind(lib.worksheet_insert_chart_opt, "worksheet_insert_chart_opt");
    return lib; // the handle stays open for the life of the program
}

} // namespace

const XlsxLibrary &xlsx_library()
{
    static const XlsxLibrary lib = load();
    return lib;
}
