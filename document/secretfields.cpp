/*
 * Masks secret values in raw configuration bytes and recognises secret field captions, both driven
 * by the field table's secret marks. MaskSecretLines cuts the bytes at each CR. MaskLine then
 * searches each piece as the parser would see it and rewrites the raw piece.
 */
#include "secretfields.h"

#include "configfields.h"
#include "configparser.h"

#include <QList>

#include <vector>

namespace corvina {

namespace {

// The keys of the secret lines as the parser finds them, with their
// trailing blank.
const std::vector<QByteArray>& SecretKeys() {
    // Built once: the text of each Key-shaped line whose field is marked secret, followed by a
    // blank.
    static const std::vector<QByteArray> keys = [] {
        std::vector<QByteArray> list;
        for (const ConfigLine& line : ConfigLines()) {
            if (line.shape == LineShape::Key && line.fields.front().secret)
                list.push_back(QByteArray(line.text) + ' ');
        }
        return list;
    }();
    return keys;
}

// origin[j] is the raw index of filtered byte j, so a key found in the filtered text can be mapped
// back to raw positions.
void MaskLine(QByteArrayView line, QByteArray& out) {
    // The line as the parser sees it, and where each of its bytes came from.
    QByteArray filtered;
    QList<qsizetype> origin;
    filtered.reserve(line.size());
    origin.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (ByteKeptByParser(static_cast<unsigned char>(line[i]))) {
            filtered += line[i];
            origin << i;
        }
    }
    qsizetype keyAt = -1;
    qsizetype keyLength = 0;
    // The earliest key in the filtered text wins. On equal positions, the key listed first is
    // kept.
    for (const QByteArray& k : SecretKeys()) {
        const qsizetype at = filtered.indexOf(k);
        if (at >= 0 && (keyAt < 0 || at < keyAt)) {
            keyAt = at;
            keyLength = k.size();
        }
    }
    if (keyAt < 0) {
        out += line;
        return;
    }
    // The raw position just after the key's trailing blank. If nothing follows it, the line is
    // copied unchanged.
    const qsizetype valueFrom = origin[keyAt + keyLength - 1] + 1;
    if (valueFrom >= line.size()) {
        out += line;
        return;
    }
    // Writes the raw bytes before the key, then the key as filtered (bytes dropped inside it stay
    // dropped), then the mask. Everything after the key is replaced: "Modem\x00PIN 4711" becomes
    // "ModemPIN ****".
    out += line.first(origin[keyAt]);
    out += filtered.mid(keyAt, keyLength);
    out += kSecretLogMask;
}

} // namespace

bool IsSecretField(const QString& field) {
    for (const ConfigLine& line : ConfigLines()) {
        for (const ConfigField& f : line.fields) {
            if (f.secret && field == QLatin1String(f.caption))
                return true;
        }
    }
    return false;
}

QByteArray MaskSecretLines(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype start = 0;
    // <= also passes the piece after the last CR, even an empty one. A CR is added back only where
    // one stood, so the output ends as the input does.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\r', start);
        if (end < 0)
            end = bytes.size();
        MaskLine(bytes.sliced(start, end - start), out);
        if (end < bytes.size())
            out += '\r';
        start = end + 1;
    }
    return out;
}

} // namespace corvina
