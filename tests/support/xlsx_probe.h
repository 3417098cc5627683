#pragma once

// Reading an XLSX file back with openpyxl (run by /usr/bin/python3), as a user's spreadsheet
// tools would: every non-empty cell with its type, bold and size, column widths, sheet names.

#include <QJsonObject>
#include <QString>

// {"sheets": [names], "active": name, "cells": {"A1": {"v": text, "t": type, "b": bold,
// "sz": size}}, "widths": {"A": width}, "max_row": n}. Fails the test and returns {} when the
// file cannot be read.
QJsonObject probe_xlsx(const QString &path);
