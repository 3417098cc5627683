#pragma once

// The XLSX reader's view of a package (a ZIP archive): each part inflated piece by piece and
// never held whole, its size bounded, and an XML stream reader over it that refuses what a
// workbook never needs (document type declarations, entity expansion). Used by the reader, and
// by tests that hand PartStream a device of their own.
//
// Depends on Qt Core and QuaZip only, like the reader.

#include "services/files/xlsx_reader.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <initializer_list>
#include <memory>
#include <utility>

class QIODevice;
class QuaZip;

namespace xlsx {

[[noreturn]] inline void fail(const QString &text) { throw XlsxError(text.toStdString()); }

// The bytes of one part, handed over in pieces. A part whose header declares more than `limit`
// bytes is refused before any of it is read; one that yields more than `limit` bytes is refused
// at that point, whatever its header says. (QuaZip stops at the declared size and then fails
// the part's checksum, so through QuaZip the second refusal is a guard that never fires; tests
// reach it with a device that lies.)
class PartStream {
public:
    PartStream(QIODevice &device, QString name, quint64 declared_size,
               qint64 limit = MAX_PART_BYTES);
    // The next piece of the part; empty at its end. Throws XlsxError.
    QByteArray next();
    const QString &name() const { return name_; }

private:
    QIODevice &device_;
    QString name_;
    quint64 declared_size_;
    qint64 limit_;
    qint64 read_ = 0;
};

// Makes `name` the current part of the package; false when there is no such part.
bool select_part(QuaZip &zip, const QString &name);

// Text as Excel stores it, with the characters XML cannot carry (a carriage return, other
// control characters) written as _xHHHH_, and a literal "_x" that would read as one written
// with its underscore escaped (_x005F_). Decoded left to right, each escape once.
QString decode_escapes(const QString &text);

class ZipPart;

// A stream reader over one part of the package that refuses document type declarations (and
// with them every entity expansion) and turns any XML error into an XlsxError naming the part.
// The part is fed to the reader as it is inflated.
class Xml {
public:
    // Fails when the package has no such part; callers for whom that is no error ask first.
    Xml(QuaZip &zip, const QString &part);
    ~Xml();

    // The next start or end element; false at the end of the document.
    bool next();
    bool is_start(QStringView name) const;
    bool is_end(QStringView name) const;
    bool is_start_element() const;

    QString attribute(QStringView name) const;
    // Several attributes at once (a cell's reference and type, read millions of times): each
    // name's value into its string, which is left as it is when the attribute is absent.
    void attributes(std::initializer_list<std::pair<QStringView, QString *>> wanted) const;
    // A namespaced attribute by local name ("r:id"), whichever relationships namespace it uses.
    QString qualified_attribute(QStringView local_name) const;

    // The text of the current element, whose content must be text only.
    QString text();
    // Skips the current element with everything inside it.
    void skip();
    // The text of a string item (<si> or <is>) that has just started: its <t>, or its rich-text
    // runs' <t> joined; phonetic runs (<rPh>) are not part of the value.
    QString string_item(QStringView item);

private:
    static std::unique_ptr<ZipPart> opened(QuaZip &zip, const QString &part);
    // The next token of any kind, feeding the reader another piece whenever it runs out.
    QXmlStreamReader::TokenType token();

    std::unique_ptr<ZipPart> part_;
    QString name_;
    QXmlStreamReader reader_;
    bool at_end_ = false;
};

} // namespace xlsx
