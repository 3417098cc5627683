#pragma once

// Reading an XLSX file back with openpyxl (run by /usr/bin/python3), as a user's spreadsheet
// tools would: every non-empty cell with its type, bold and size, column widths, sheet names.

#include "support/backup_tools.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

// {"sheets": [names], "active": name, "cells": {"A1": {"v": text, "t": type, "b": bold,
// "sz": size}}, "widths": {"A": width}, "max_row": n}. Fails the test and returns {} when the
// file cannot be read.
QJsonObject probe_xlsx(const QString &path);

// Runs a Python 3 script (with openpyxl available) given the arguments; fails the test when it
// fails. Used to write workbooks as other programs write them.
void run_python(const QString &script, const QStringList &args);

// Writes a workbook with openpyxl: `build` is Python that fills the workbook `wb` (its first
// sheet is `ws`); the helper saves it to `path`.
void write_openpyxl_workbook(const QString &path, const QString &build);

// The parts of a one-sheet workbook made by hand, as ZIP entries for write_zip: `sheet_data` goes
// inside the sheet's <sheetData>, `shared_strings` (the <si> items) into xl/sharedStrings.xml.
// The sheet is "S", at xl/worksheets/sheet1.xml, its strings at xl/sharedStrings.xml; tests
// change or add parts (set_part) to make the file hostile.
std::vector<ZipEntry> hand_made_workbook(const QByteArray &sheet_data,
                                         const QByteArray &shared_strings = {});

// Replaces the part of that name, or adds it.
void set_part(std::vector<ZipEntry> &parts, const QString &name, const QByteArray &content);
