/*
 * Builds CSV text: Field quotes a field only when it must, and Line joins fields with the
 * separator and appends the line end. The writer holds just those two settings.
 */
#include "csvwriter.h"

#include <utility>

namespace corvina {

CCsvWriter::CCsvWriter(QChar separator, QString lineEnd)
    : m_separator(separator), m_strLineEnd(std::move(lineEnd)) {}

QString CCsvWriter::Field(QStringView text) const {
    bool quote = false;
    for (QChar c : text) {
        if (c == m_separator || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text.toString();
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    // For example, say "hi" becomes "say ""hi""", with each inner quote doubled and the whole
    // field enclosed in quotes.
    for (QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString CCsvWriter::Line(const QStringList& fields) const {
    QString line;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (k > 0)
            line += m_separator;
        line += Field(fields[k]);
    }
    line += m_strLineEnd;
    return line;
}

} // namespace corvina
