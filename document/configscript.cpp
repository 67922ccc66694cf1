/*
 * Turns a LoggerConfig into the configuration file's text, one line per entry of
 * ConfigScriptLayout, in that fixed order. BuildScriptLine looks up a line kind's shape and
 * formats it as fixed text, a key with one value, a numbered key, or a channel line with
 * comma-separated fields. EncodeConfigScript runs every layout entry through BuildScriptLine,
 * converts each text to 8-bit bytes and appends CR LF. It stops at the first line that has no
 * 8-bit form or is too long. WriteConfigScript hands the finished bytes to a device.
 */
#include "configscript.h"

#include "configfields.h"

namespace corvina {

namespace {

// Builds "<text> <channel>, L=value, ..." from the line's field table. A field whose letter is 0
// is written as its bare value, with no "L=". index is the 0-based slot in the per-channel data,
// so channel 3 reads slot 2.
QString ChannelLine(const LoggerConfig& cfg, const ConfigLine& line, int channel) {
    const size_t index = size_t(channel - 1);
    QString text = QLatin1String(line.text) + QLatin1Char(' ') + QString::number(channel);
    for (const ConfigField& field : line.fields) {
        text += QLatin1String(", ");
        if (field.letter != 0) {
            text += QLatin1Char(field.letter);
            text += QLatin1Char('=');
        }
        text += FieldWireText(field, cfg, index);
    }
    return text;
}

// A line with firstChannel 0 gets one entry with channel 0. Its channel loop starts at 0 and fails
// channel >= 1 at once, so it adds nothing more. A channel line gets one entry per channel from
// firstChannel to lastChannel.
std::vector<ScriptLineRef> MakeLayout() {
    std::vector<ScriptLineRef> layout;
    for (const ConfigLine& line : ConfigLines()) {
        const int kind = KindNumber(line.kind);
        if (line.firstChannel == 0)
            layout.push_back({kind, 0});
        for (int channel = line.firstChannel; channel >= 1 && channel <= line.lastChannel;
             ++channel)
            layout.push_back({kind, channel});
    }
    return layout;
}

} // namespace

const std::vector<ScriptLineRef>& ConfigScriptLayout() {
    // Function-local static: built on the first call, then the same vector is returned to every
    // caller.
    static const std::vector<ScriptLineRef> layout = MakeLayout();
    return layout;
}

// The kind number is resolved through LineOfNumber, so a number that names no line yields an empty
// text. Fixed and Key lines ignore channel.
QString BuildScriptLine(const LoggerConfig& cfg, int kind, int channel) {
    const ConfigLine* line = LineOfNumber(kind);
    if (!line)
        return {};
    switch (line->shape) {
    case LineShape::Fixed:
        return QLatin1String(line->text);
    case LineShape::Key:
        return QLatin1String(line->text) + QLatin1Char(' ') +
               FieldWireText(line->fields.front(), cfg, 0);
    case LineShape::Channel:
    case LineShape::NumberedKey:
        break;
    }
    // Only channel and numbered-key shapes get here. entries bounds the table, so channel 0, or a
    // channel above entries, gives an empty text.
    if (channel < 1 || channel > line->entries)
        return {};
    if (line->shape == LineShape::NumberedKey)
        return QStringLiteral("%1 %2 ").arg(QLatin1String(line->text)).arg(channel) +
               FieldWireText(line->fields.front(), cfg, size_t(channel - 1));
    // An analog input's line has the form of its channel number, whichever
    // of the two analog kinds asks for it.
    if (line->kind == LineKind::AnalogShort || line->kind == LineKind::AnalogLong)
        line = &LineOf(channel <= LineOf(LineKind::AnalogShort).lastChannel ? LineKind::AnalogShort
                                                                            : LineKind::AnalogLong);
    // After the analog swap above, the short or long form is chosen by the channel number,
    // whichever analog kind was asked for.
    return ChannelLine(cfg, *line, channel);
}

QString BuildScriptLine(const LoggerConfig& cfg, LineKind kind, int channel) {
    return BuildScriptLine(cfg, KindNumber(kind), channel);
}

// Falls back to "EWS" when kind names no line.
QString ScriptLineSubject(int kind, int channel) {
    const ConfigLine* line = LineOfNumber(kind);
    return line ? LineSubject(*line, channel) : QStringLiteral("EWS");
}

// Each UTF-16 unit up to U+00FF becomes the byte of the same value. "Zürich" encodes, since ü is
// U+00FC, while "€" (U+20AC) makes the whole text return nothing.
std::optional<QByteArray> EncodeScriptText(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
        bytes.append(char(c.unicode()));
    }
    return bytes;
}

EncodedScript EncodeConfigScript(const LoggerConfig& cfg) {
    EncodedScript script;
    for (const ScriptLineRef& line : ConfigScriptLayout()) {
        const QString text = BuildScriptLine(cfg, line.kind, line.channel);
        const std::optional<QByteArray> bytes = EncodeScriptText(text);
        // bytes are cleared so that a failed script never carries a partial file beside its error.
        if (!bytes) {
            script.bytes.clear();
            script.error = QStringLiteral("%1 holds a character that a configuration file cannot "
                                          "store. Only Latin-1 characters can be saved.")
                               .arg(ScriptLineSubject(line.kind, line.channel));
            return script;
        }
        // The 2 is the CR LF appended below. A 125-byte text makes 127 bytes and fits; a 126-byte
        // text would make 128 and is refused.
        if (bytes->size() + 2 > kMaxScriptLineBytes) {
            script.bytes.clear();
            script.error = QStringLiteral("%1 is too long for a configuration file line: the "
                                          "line would hold %2 characters, at most %3 fit.")
                               .arg(ScriptLineSubject(line.kind, line.channel))
                               .arg(bytes->size())
                               .arg(kMaxScriptLineBytes - 2);
            return script;
        }
        script.bytes += *bytes;
        script.bytes += "\r\n";
    }
    return script;
}

// error is written only when the pointer is not null. A failed encode returns before anything
// reaches out.
bool WriteConfigScript(const LoggerConfig& cfg, QIODevice& out, QString* error) {
    const EncodedScript script = EncodeConfigScript(cfg);
    if (!script.ok()) {
        if (error)
            *error = script.error;
        return false;
    }
    // A short write counts as failure, but the bytes already written stay on the device.
    if (out.write(script.bytes) != script.bytes.size()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace corvina
