/*
 * Runs command-line tools, collects the files a CUPS-PDF queue writes and measures the ink on
 * rendered pages. A print test gets a unique job name, prints under it, waits for the files
 * carrying that name and can then hand one to page_ink. The wait polls the folder, because
 * printing goes on in other processes.
 */
#include "support/pdf_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

using namespace Qt::StringLiterals;

QString run_tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot start also ends up here, since waitForFinished then returns false.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: "
                      << QString::fromUtf8(p.readAllStandardError()).toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString cups_pdf_folder()
{
    const passwd *user = getpwuid(getuid());
    return QString::fromLocal8Bit(user ? user->pw_dir : "/root") + u"/PDF"_s;
}

QString unique_job_name()
{
    // Id128 gives 32 hex digits without braces or hyphens, so the name has no characters that are
    // special in the wildcard pattern used to find its files.
    return u"LarkspanTest_"_s + QUuid::createUuid().toString(QUuid::Id128);
}

QStringList wait_for_cups_pdfs(const QString &job_name, int expected)
{
    const QDir out_dir(cups_pdf_folder());
    QElapsedTimer clock;
    clock.start();
    QStringList complete;
    while (clock.elapsed() < 90000) {
        // The list is rebuilt on each round, so a file found complete twice still counts once.
        complete.clear();
        for (const QString &f : out_dir.entryList({job_name + u"*.pdf"_s}, QDir::Files, QDir::Name)) {
            // A file still being written does not read as a PDF yet.
            QProcess info;
            // run_tool would fail the test on a file that is merely unfinished, so pdfinfo is
            // started directly.
            info.start(u"pdfinfo"_s, {out_dir.filePath(f)});
            if (info.waitForFinished(30000) && info.exitCode() == 0)
                complete << out_dir.filePath(f);
        }
        if (complete.size() >= expected)
            return complete;
        QThread::msleep(200);
    }
    ADD_FAILURE() << complete.size() << " of " << expected << " CUPS-PDF files for "
                  << job_name.toStdString();
    // After a timeout the caller still gets the files that were complete in the last round.
    return complete;
}

QString wait_for_cups_pdf(const QString &job_name)
{
    const QStringList files = wait_for_cups_pdfs(job_name, 1);
    return files.isEmpty() ? QString() : files.front();
}

std::vector<PageInk> page_ink(const QString &pdf)
{
    QTemporaryDir work;
    run_tool(u"pdftoppm"_s, {u"-r"_s, u"100"_s, u"-gray"_s, pdf, work.filePath(u"page"_s)});
    std::vector<PageInk> out;
    for (const QString &f :
         QDir(work.path()).entryList({u"page*.pgm"_s}, QDir::Files, QDir::Name)) {
        const QImage img(work.filePath(f));
        PageInk page;
        page.width = img.width();
        bool in_band = false;
        for (int y = 0; y < img.height(); ++y) {
            bool row_ink = false;
            for (int x = 0; x < img.width(); ++x) {
                // Grey runs from 0 for black to 255 for white, so faint smoothing at glyph edges
                // does not count as ink.
                if (qGray(img.pixel(x, y)) < 160) {
                    row_ink = true;
                    // -1 means no ink yet and would win every std::min, so the first hit sets left
                    // directly; std::max needs no such case.
                    page.left = page.left < 0 ? x : std::min(page.left, x);
                    page.right = std::max(page.right, x);
                }
            }
            // A band starts where an inked row follows a blank one: blank, ink, ink, blank, ink
            // makes two bands.
            if (row_ink && !in_band)
                ++page.bands;
            in_band = row_ink;
        }
        out.push_back(page);
    }
    return out;
}
