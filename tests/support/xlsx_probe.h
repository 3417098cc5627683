#pragma once

// Reading an XLSX file back with openpyxl (run by /usr/bin/python3), as a user's spreadsheet
// tools would: every non-empty cell with its type, bold and size, column widths, sheet names.

#include <QJsonObject>
#include <QString>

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
