#pragma once

// libxlsxwriter, loaded on first use into a lookup scope of its own.
//
// Debian's QuaZip (backups, XLSX reading) exports minizip's function names (zipOpen, zipClose,
// ...) with its own I/O layer behind them, and libxlsxwriter calls the same names in
// libminizip. Linked into one process, whichever library loads first serves both, and writing a
// workbook crashes. Loaded with RTLD_DEEPBIND, libxlsxwriter and its libminizip resolve their
// own symbols first, so the two never meet. Nothing else may link libxlsxwriter directly.

#include <xlsxwriter.h>

struct XlsxLibrary {
    lxw_workbook *(*workbook_new)(const char *filename);
    lxw_workbook *(*workbook_new_opt)(const char *filename, lxw_workbook_options *options);
    lxw_worksheet *(*workbook_add_worksheet)(lxw_workbook *workbook, const char *sheetname);
    lxw_format *(*workbook_add_format)(lxw_workbook *workbook);
    lxw_error (*workbook_close)(lxw_workbook *workbook);
    void (*format_set_bold)(lxw_format *format);
    void (*format_set_font_size)(lxw_format *format, double size);
    void (*format_set_font_color)(lxw_format *format, lxw_color_t color);
    void (*format_set_bg_color)(lxw_format *format, lxw_color_t color);
    void (*format_set_pattern)(lxw_format *format, uint8_t index);
    lxw_error (*worksheet_write_string)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col,
                                        const char *string, lxw_format *format);
    lxw_error (*worksheet_write_number)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col,
                                        double number, lxw_format *format);
    void (*worksheet_activate)(lxw_worksheet *worksheet);
    lxw_error (*worksheet_set_column)(lxw_worksheet *worksheet, lxw_col_t first_col,
                                      lxw_col_t last_col, double width, lxw_format *format);
    char *(*lxw_strerror)(lxw_error error_num);
    // Charts (the report exports).
    void (*format_set_num_format)(lxw_format *format, const char *num_format);
    lxw_chart *(*workbook_add_chart)(lxw_workbook *workbook, uint8_t chart_type);
    lxw_chart_series *(*chart_add_series)(lxw_chart *chart, const char *categories,
                                          const char *values);
    void (*chart_series_set_categories)(lxw_chart_series *series, const char *sheetname,
                                        lxw_row_t first_row, lxw_col_t first_col,
                                        lxw_row_t last_row, lxw_col_t last_col);
    void (*chart_series_set_values)(lxw_chart_series *series, const char *sheetname,
                                    lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row,
                                    lxw_col_t last_col);
    void (*chart_series_set_name_range)(lxw_chart_series *series, const char *sheetname,
                                        lxw_row_t row, lxw_col_t col);
    lxw_error (*chart_series_set_points)(lxw_chart_series *series, lxw_chart_point *points[]);
    void (*chart_title_set_name)(lxw_chart *chart, const char *name);
    void (*chart_legend_set_position)(lxw_chart *chart, uint8_t position);
    void (*chart_axis_set_num_format)(lxw_chart_axis *axis, const char *num_format);
    void (*chart_axis_set_reverse)(lxw_chart_axis *axis);
    lxw_error (*worksheet_insert_chart_opt)(lxw_worksheet *worksheet, lxw_row_t row,
                                            lxw_col_t col, lxw_chart *chart,
                                            lxw_chart_options *options);
};

// The loaded library; throws std::runtime_error when it cannot be loaded.
const XlsxLibrary &xlsx_library();
