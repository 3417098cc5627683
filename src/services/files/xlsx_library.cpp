#include "services/files/xlsx_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace {

template <class Fn>
void bind(void *handle, Fn &slot, const char *name)
{
    void *symbol = dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("libxlsxwriter lacks ") + name);
    slot = reinterpret_cast<Fn>(symbol);
}

XlsxLibrary load()
{
    void *handle = dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle)
        throw std::runtime_error(std::string("Could not load libxlsxwriter: ") + dlerror());
    XlsxLibrary lib{};
    bind(handle, lib.workbook_new, "workbook_new");
    bind(handle, lib.workbook_new_opt, "workbook_new_opt");
    bind(handle, lib.workbook_add_worksheet, "workbook_add_worksheet");
    bind(handle, lib.workbook_add_format, "workbook_add_format");
    bind(handle, lib.workbook_close, "workbook_close");
    bind(handle, lib.format_set_bold, "format_set_bold");
    bind(handle, lib.format_set_font_size, "format_set_font_size");
    bind(handle, lib.format_set_font_color, "format_set_font_color");
    bind(handle, lib.format_set_bg_color, "format_set_bg_color");
    bind(handle, lib.format_set_pattern, "format_set_pattern");
    bind(handle, lib.worksheet_write_string, "worksheet_write_string");
    bind(handle, lib.worksheet_write_number, "worksheet_write_number");
    bind(handle, lib.worksheet_activate, "worksheet_activate");
    bind(handle, lib.worksheet_set_column, "worksheet_set_column");
    bind(handle, lib.lxw_strerror, "lxw_strerror");
    bind(handle, lib.format_set_num_format, "format_set_num_format");
    bind(handle, lib.workbook_add_chart, "workbook_add_chart");
    bind(handle, lib.chart_add_series, "chart_add_series");
    bind(handle, lib.chart_series_set_categories, "chart_series_set_categories");
    bind(handle, lib.chart_series_set_values, "chart_series_set_values");
    bind(handle, lib.chart_series_set_name_range, "chart_series_set_name_range");
    bind(handle, lib.chart_series_set_points, "chart_series_set_points");
    bind(handle, lib.chart_title_set_name, "chart_title_set_name");
    bind(handle, lib.chart_legend_set_position, "chart_legend_set_position");
    bind(handle, lib.chart_axis_set_num_format, "chart_axis_set_num_format");
    bind(handle, lib.chart_axis_set_reverse, "chart_axis_set_reverse");
    bind(handle, lib.worksheet_insert_chart_opt, "worksheet_insert_chart_opt");
    return lib; // the handle stays open for the life of the program
}

} // namespace

const XlsxLibrary &xlsx_library()
{
    static const XlsxLibrary lib = load();
    return lib;
}
