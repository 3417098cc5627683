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

std::vector<ZipEntry> hand_made_workbook(const QByteArray &sheet_data,
                                         const QByteArray &shared_strings)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return {
        {u"[Content_Types].xml"_s,
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {u"_rels/.rels"_s,
         "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + type +
             "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {u"xl/workbook.xml"_s,
         "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + type.chopped(1) +
             "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {u"xl/_rels/workbook.xml.rels"_s,
         "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + type +
             "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             type + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {u"xl/worksheets/sheet1.xml"_s,
         "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>"},
        {u"xl/sharedStrings.xml"_s, "<sst xmlns=\"" + main + "\">" + shared_strings + "</sst>"},
    };
}

void set_part(std::vector<ZipEntry> &parts, const QString &name, const QByteArray &content)
{
    for (ZipEntry &e : parts) {
        if (e.name == name) {
            e.data = content;
            return;
        }
    }
    parts.emplace_back(name, content);
}
