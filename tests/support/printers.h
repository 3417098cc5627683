#pragma once

// How GoogleTest shows Qt values in a failed expectation. Without these it prints a QString as a
// byte dump; with them a failed comparison of texts reads as the texts. Every test source sees
// them (the test build includes this header first), so every comparison prints alike.

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <ostream>

// Texts in double quotes, as UTF-8, with quotes, backslashes and control characters escaped.
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(QStringView text, std::ostream *os);
void PrintTo(QChar c, std::ostream *os);
// Bytes as a quoted C string (non-printable bytes as \xHH), then their count.
void PrintTo(const QByteArray &bytes, std::ostream *os);
// ISO 8601; "(null date)" and the like for null values.
void PrintTo(const QDate &date, std::ostream *os);
void PrintTo(const QTime &time, std::ostream *os);
void PrintTo(const QDateTime &date_time, std::ostream *os);
// Its type and its value as text: QVariant(QString, "Tea"), QVariant(double, 2.5).
void PrintTo(const QVariant &value, std::ostream *os);
