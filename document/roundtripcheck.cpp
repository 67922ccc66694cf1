/*
 * Checks that the configuration, written as a script and read back, gives the same script. If it
 * does not, names the field to blame. CheckRoundTrip writes cfg, loads the bytes into a reset copy
 * through LoadConfigScript and writes that copy again; equal bytes mean no problem. Otherwise
 * Culprit walks the lines in file order, looking for a value the parser would strip or one that
 * holds another line's key. Failing that, the first line whose text differs before and after is
 * reported.
 */
#include "roundtripcheck.h"

#include "configcompare.h"
#include "configfields.h"
#include "configparser.h"
#include "configscript.h"
#include "tessarsetupdoc.h"

#include <QBuffer>

namespace corvina {

namespace {

// Keeps only the characters the parser keeps; anything above U+00FF goes too. "Zürich" becomes
// "Zrich", because ü (0xFC) is above 0x7F.
QString Dropped(const QString& text) {
    QString kept;
    for (const QChar c : text)
        if (c.unicode() <= 0xFF && ByteKeptByParser(static_cast<unsigned char>(c.unicode())))
            kept += c;
    return kept;
}

// "SN" is described as the serial number; any other key as "the X line".
QString KeyDescription(const QString& key) {
    if (key == QLatin1String("SN"))
        return QStringLiteral("the serial number");
    return QStringLiteral("the %1 line").arg(key);
}

// Why a value of a line with the given own key (empty for a channel line)
// would not come back; empty when the value itself is harmless.
QString WhyNotReadBack(const QString& value, const QString& ownKey, QByteArrayView line) {
    // Two tests, in order: characters the parser would strip, then another key inside the value.
    // For Name "Weir SN 4" the line holds "SN". That key is not the line's own, and the value
    // contains "SN ", so the line would be taken for the serial number.
    const QString kept = Dropped(value);
    if (kept != value)
        return QStringLiteral("would be read as \"%1\": only plain ASCII characters are kept")
            .arg(kept);
    const QString found = KeyFoundInLine(line);
    if (!found.isEmpty() && found != ownKey && value.contains(found + QLatin1Char(' ')))
        return QStringLiteral("would be read as %1: a text may not contain \"%2 \"")
            .arg(KeyDescription(found), found);
    return {};
}

QString Label(const QString& where, const QString& field) {
    // System, Modem and an empty where are left out, so "Name" stays "Name" while OUT3's "N"
    // becomes "OUT3 N".
    if (where == QLatin1String("System") || where == QLatin1String("Modem") || where.isEmpty())
        return field;
    return where + QLatin1Char(' ') + field;
}

RoundTripProblem Problem(int kind, int channel, const QString& where, const QString& field,
                         const QString& value, const QString& why) {
    RoundTripProblem p{kind, channel, where, field, value, {}};
    p.message = QStringLiteral("%1: \"%2\" %3").arg(Label(where, field), value, why);
    return p;
}

// The field of a line that explains the loss, if one does.
std::optional<RoundTripProblem> Culprit(const LoggerConfig& cfg, const ScriptLineRef& ref,
                                        const std::vector<SentField>& fields) {
    // ref always comes from ConfigScriptLayout, so its kind is one that MakeLayout took from
    // ConfigLines.
    const ConfigLine& shape = *LineOfNumber(ref.kind);
    const QString text = BuildScriptLine(cfg, ref.kind, ref.channel);
    // A text with no 8-bit form is searched for keys in its UTF-8 bytes instead.
    const QByteArray line = EncodeScriptText(text).value_or(text.toUtf8());
    const QString where = LineWhere(shape, ref.channel);
    if (shape.shape == LineShape::Key) {
        const QString key = QLatin1String(shape.text);
        // The value is everything after the key and its one blank.
        const QString value = text.mid(key.size() + 1);
        const QString why = WhyNotReadBack(value, key, line);
        if (why.isEmpty())
            return std::nullopt;
        return Problem(ref.kind, ref.channel, where, key, value, why);
    }
    // For other shapes, each sent field on this line is tested by its wire text with no own key,
    // so any key found in the line counts. The first failing field in SentFields order is blamed,
    // and its shown text is quoted.
    for (const SentField& f : fields) {
        if (f.where != where)
            continue;
        const QString why = WhyNotReadBack(f.wire, {}, line);
        if (!why.isEmpty())
            return Problem(ref.kind, ref.channel, where, f.field, f.shown, why);
    }
    return std::nullopt;
}

} // namespace

std::optional<RoundTripProblem> CheckRoundTrip(const LoggerConfig& cfg) {
    const EncodedScript written = EncodeConfigScript(cfg);
    // A script that cannot be written at all is not judged here.
    if (!written.ok())
        return std::nullopt;
    // Reset to defaults rather than kept as cfg, so a field whose line fails to read back cannot
    // keep its old value and hide the loss.
    LoggerConfig reread = cfg;
    ResetToDefaults(reread);
    QBuffer in;
    in.setData(written.bytes);
    in.open(QIODevice::ReadOnly);
    // The load report is not used; only the bytes written again are compared.
    LoadConfigScript(reread, in);
    const EncodedScript again = EncodeConfigScript(reread);
    if (again.ok() && again.bytes == written.bytes)
        return std::nullopt;

    // Name the line that explains the loss, in file order, else the first
    // line that comes back otherwise.
    const std::vector<SentField> fields = SentFields(cfg);
    for (const ScriptLineRef& ref : ConfigScriptLayout())
        if (auto culprit = Culprit(cfg, ref, fields))
            return culprit;
    // No single value explains the difference, so the first line whose text changed is quoted
    // before and after.
    for (const ScriptLineRef& ref : ConfigScriptLayout()) {
        const QString before = BuildScriptLine(cfg, ref.kind, ref.channel);
        const QString after = BuildScriptLine(reread, ref.kind, ref.channel);
        if (before == after)
            continue;
        return Problem(ref.kind, ref.channel, {}, ScriptLineSubject(ref.kind, ref.channel), before,
                       QStringLiteral("would be read back as \"%1\"").arg(after));
    }
    return std::nullopt;
}

} // namespace corvina
