#pragma once

// Reading printed output as a user's tools see it: poppler's command-line tools on PDF files,
// and the files a CUPS-PDF queue writes.

#include <QString>
#include <QStringList>

#include <vector>

// Runs a tool and returns its standard output; a failure fails the test and returns "".
QString run_tool(const QString &program, const QStringList &args);

// The folder CUPS-PDF writes into: PDF/ in the job owner's home as the user database gives it,
// whatever $HOME says.
QString cups_pdf_folder();

// A print-job title no other test uses; CUPS-PDF names its files after it.
QString unique_job_name();

// The complete CUPS-PDF files of a job, once `expected` of them exist (bounded wait).
QStringList wait_for_cups_pdfs(const QString &job_name, int expected);
// The first complete CUPS-PDF file of a job, or "" (and a test failure) when none came.
QString wait_for_cups_pdf(const QString &job_name);

// Per page image: the separate horizontal bands of ink (one per printed text line) and the
// horizontal extent of the ink.
struct PageInk {
    int bands = 0;
    int left = -1, right = -1, width = 0;
};
std::vector<PageInk> page_ink(const QString &pdf);
