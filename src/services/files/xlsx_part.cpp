#include "services/files/xlsx_part.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QLocale>

using namespace Qt::StringLiterals;

namespace xlsx {

namespace {

// How much of a part is inflated at a time: small enough that a part never sits in memory
// whole, large enough that the XML reader is seldom fed.
constexpr qint64 PIECE_BYTES = 64 * 1024;

// A byte count with thousands separators ("134,217,728"), whatever the system's locale.
QString grouped(quint64 n)
{
    QLocale c = QLocale::c();
    c.setNumberOptions({});
    return c.toString(qulonglong(n));
}

} // namespace

// ---- the package ----

bool select_part(QuaZip &zip, const QString &name)
{
    return !name.isEmpty() && zip.setCurrentFile(name, QuaZip::csInsensitive);
}

PartStream::PartStream(QIODevice &device, QString name, quint64 declared_size, qint64 limit)
    : device_(device), name_(std::move(name)), declared_size_(declared_size), limit_(limit)
{
    if (declared_size_ > quint64(limit_))
        fail(u"The workbook part %1 is too large to read: %2 bytes uncompressed, more than the "
             u"%3 bytes a part may hold."_s.arg(name_, grouped(declared_size_), grouped(limit_)));
}

QByteArray PartStream::next()
{
    QByteArray piece(PIECE_BYTES, Qt::Uninitialized);
    const qint64 n = device_.read(piece.data(), piece.size());
    if (n < 0)
        fail(u"The workbook part %1 is damaged."_s.arg(name_));
    if (n > limit_ - read_)
        fail(u"The workbook part %1 is too large to read: it inflates to more than %2 bytes, "
             u"though its header says %3."_s.arg(name_, grouped(limit_),
                                                  grouped(declared_size_)));
    read_ += n;
    piece.truncate(n);
    return piece;
}

// The package's current part, inflated piece by piece, its checksum checked at its end.
class ZipPart {
public:
    ZipPart(QuaZip &zip, const QString &name)
        : file_(&zip), stream_(file_, name, declared_size(zip))
    {
        if (!file_.open(QIODevice::ReadOnly))
            fail(u"The workbook part %1 cannot be read (error %2)."_s.arg(name).arg(
                file_.getZipError()));
    }

    QByteArray next()
    {
        QByteArray piece = stream_.next();
        if (piece.isEmpty() && file_.isOpen()) {
            file_.close();
            if (file_.getZipError() != UNZ_OK)
                fail(u"The workbook part %1 is damaged (error %2)."_s.arg(stream_.name())
                         .arg(file_.getZipError()));
        }
        return piece;
    }

private:
    static quint64 declared_size(QuaZip &zip)
    {
        QuaZipFileInfo64 info;
        return zip.getCurrentFileInfo(&info) ? info.uncompressedSize : 0;
    }

    QuaZipFile file_;
    PartStream stream_;
};

QString decode_escapes(const QString &text)
{
    if (!text.contains(u"_x"))
        return text;
    const auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        return -1;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (i + 7 <= text.size() && text[i] == u'_' && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int code = 0;
            bool ok = true;
            for (qsizetype k = i + 2; k < i + 6 && ok; ++k) {
                const int digit = hex(text[k]);
                ok = digit >= 0;
                code = code * 16 + digit;
            }
            if (ok) {
                out += QChar(char16_t(code));
                i += 7;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// ---- XML ----

Xml::Xml(QuaZip &zip, const QString &part) : part_(opened(zip, part)), name_(part)
{
    reader_.setNamespaceProcessing(true);
}

Xml::~Xml() = default;

bool Xml::next()
{
    for (;;) {
        switch (token()) {
        case QXmlStreamReader::EndDocument:
            return false;
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
            return true;
        default:
            break;
        }
    }
}

bool Xml::is_start(QStringView name) const
{
    return reader_.isStartElement() && reader_.name() == name;
}

bool Xml::is_end(QStringView name) const
{
    return reader_.isEndElement() && reader_.name() == name;
}

bool Xml::is_start_element() const { return reader_.isStartElement(); }

QString Xml::attribute(QStringView name) const
{
    for (const QXmlStreamAttribute &a : reader_.attributes())
        if (a.name() == name && a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

void Xml::attributes(std::initializer_list<std::pair<QStringView, QString *>> wanted) const
{
    for (const QXmlStreamAttribute &a : reader_.attributes()) {
        if (!a.namespaceUri().isEmpty())
            continue;
        for (const auto &[name, value] : wanted)
            if (a.name() == name)
                *value = a.value().toString();
    }
}

QString Xml::qualified_attribute(QStringView local_name) const
{
    for (const QXmlStreamAttribute &a : reader_.attributes())
        if (a.name() == local_name && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// Not readElementText: it cannot go on when the text is split between two pieces of the part.
QString Xml::text()
{
    QString out;
    for (;;) {
        switch (token()) {
        case QXmlStreamReader::Characters:
            out += reader_.text();
            break;
        case QXmlStreamReader::StartElement:
            fail(u"The workbook part %1 is not valid XML: Expected character data."_s.arg(name_));
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
            return out;
        default:
            break; // comments, processing instructions
        }
    }
}

void Xml::skip()
{
    int depth = 1;
    while (depth > 0 && next()) {
        if (reader_.isStartElement())
            ++depth;
        else
            --depth;
    }
}

QString Xml::string_item(QStringView item)
{
    QString out;
    while (next() && !is_end(item)) {
        if (is_start(u"rPh"))
            skip();
        else if (is_start(u"t"))
            out += decode_escapes(text());
    }
    return out;
}

std::unique_ptr<ZipPart> Xml::opened(QuaZip &zip, const QString &part)
{
    if (!select_part(zip, part))
        fail(u"The file is not an Excel workbook: it has no part %1."_s.arg(part));
    return std::make_unique<ZipPart>(zip, part);
}

QXmlStreamReader::TokenType Xml::token()
{
    for (;;) {
        const auto token = reader_.readNext();
        if (token == QXmlStreamReader::Invalid &&
            reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError && !at_end_) {
            const QByteArray piece = part_->next();
            if (piece.isEmpty())
                at_end_ = true;
            else
                reader_.addData(piece);
            continue;
        }
        switch (token) {
        case QXmlStreamReader::DTD:
            fail(u"The workbook part %1 declares a document type, which is not accepted."_s.arg(
                name_));
        case QXmlStreamReader::EntityReference:
            fail(u"The workbook part %1 uses an undeclared entity."_s.arg(name_));
        case QXmlStreamReader::Invalid:
            fail(u"The workbook part %1 is not valid XML: %2"_s.arg(name_, reader_.errorString()));
        default:
            return token;
        }
    }
}

} // namespace xlsx
