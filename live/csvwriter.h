// The one CSV writer of the live view: recording, "Save Rows As..." and the
// copy of selected rows all write their lines through it, so a value holding
// a separator, a quote or a line break reads back the same everywhere.
//
// Quoting follows RFC 4180: a field that holds the separator, a double
// quote, CR or LF is enclosed in double quotes, and each double quote in it
// is doubled; every other field is written as it is. Nothing else is
// changed (no trimming, no formula guarding: the cells are measured values
// and captions, written as the logger and the configuration give them).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace corvina {

class CCsvWriter {
public:
    // A comma and CR LF for files (RFC 4180); the copy and the command
    // line use a tab and LF.
    explicit CCsvWriter(QChar separator = u',', QString lineEnd = QStringLiteral("\r\n"));

    static CCsvWriter File() { return CCsvWriter(); }
    static CCsvWriter TabSeparated() { return CCsvWriter(u'\t', QStringLiteral("\n")); }

    // The field as it goes into a line, quoted where it must be.
    QString Field(QStringView text) const;
    // One line: the fields joined by the separator, ended by the line end.
    QString Line(const QStringList& fields) const;
    // The same line as UTF-8, for files and pipes.
    QByteArray Utf8Line(const QStringList& fields) const { return Line(fields).toUtf8(); }

private:
    QChar m_separator;
    QString m_strLineEnd;
};

} // namespace corvina
