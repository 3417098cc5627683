#include "support/xlsx_probe.h"

#include "support/pdf_tools.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

QJsonObject probe_xlsx(const QString &path)
{
    static const QString script = uR"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        cells[c.coordinate] = {"v": c.value if isinstance(c.value, str) else repr(c.value),
                               "t": c.data_type, "b": bool(c.font.b),
                               "sz": float(c.font.sz or 0)}
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
print(json.dumps({"sheets": wb.sheetnames, "active": ws.title, "cells": cells,
                  "widths": widths, "max_row": ws.max_row}))
)PY"_s;
    const QString out = run_tool(u"/usr/bin/python3"_s, {u"-c"_s, script, path});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

void run_python(const QString &script, const QStringList &args)
{
    run_tool(u"/usr/bin/python3"_s, QStringList{u"-c"_s, script} + args);
}

void write_openpyxl_workbook(const QString &path, const QString &build)
{
    run_python(u"import sys, openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\n"_s + build +
                   u"\nwb.save(sys.argv[1])\n"_s,
               {path});
}
