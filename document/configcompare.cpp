/*
 * Flattens a configuration into the values a send writes, each tagged with its script line, and
 * compares two such lists position by position. WalkSentFields walks ConfigScriptLayout, skipping
 * fixed and unsent lines. It also splits each notification bit string into one entry per SMS
 * number. CompareConfigs relies on that alignment: index i is the same field in both lists and in
 * the reported-field record. The remaining helpers mask secrets and format a difference for
 * display.
 */
#include "configcompare.h"

#include "secretfields.h"

#include "configfields.h"
#include "configscript.h"
#include "reportedfields.h"

namespace corvina {

namespace {

// Every field a send writes, in file order: each with the number of its
// line in ConfigScriptLayout().
struct SentLineField {
    // Index into ConfigScriptLayout(), used to rebuild the whole line when two values differ.
    size_t line;
    SentField field;
};

std::vector<SentLineField> WalkSentFields(const LoggerConfig& cfg) {
    std::vector<SentLineField> out;
    out.reserve(700);
    const std::vector<ScriptLineRef>& layout = ConfigScriptLayout();
    for (size_t n = 0; n < layout.size(); ++n) {
        const ConfigLine& line = *LineOfNumber(layout[n].kind);
        if (line.shape == LineShape::Fixed || !line.sent)
            continue;
        const int channel = layout[n].channel;
        const QString where = LineWhere(line, channel);
        // Channels are numbered from 1; a key line has channel 0 and reads entry 0.
        const size_t index = channel > 0 ? size_t(channel - 1) : 0;
        for (const ConfigField& field : line.fields) {
            const QString wire = FieldWireText(field, cfg, index);
            if (field.codec != FieldCodec::NotificationBits) {
                out.push_back({n,
                               {where, QLatin1String(field.caption), wire,
                                FieldShownText(field.codec, wire)}});
                continue;
            }
            // One flag a number: the text holds T16 first.
            for (int k = 1; k <= kSmsNumbers; ++k) {
                // T1 reads the last character and T16 the first. For a 10-character text, T1 to T6
                // fall past its end and get empty values.
                const qsizetype at = kSmsNumbers - k;
                const QString bit = at < wire.size() ? QString(wire[at]) : QString();
                out.push_back(
                    {n, {where, QLatin1String(field.caption) + QString::number(k), bit, bit}});
            }
        }
    }
    return out;
}

} // namespace

std::vector<SentField> SentFields(const LoggerConfig& cfg) {
    std::vector<SentField> out;
    out.reserve(700);
    // Moves each field out of the temporary list and drops its line number.
    for (SentLineField& f : WalkSentFields(cfg))
        out.push_back(std::move(f.field));
    return out;
}

ConfigComparison CompareConfigs(const LoggerConfig& first, const LoggerConfig& second,
                                const CReportedFields* secondReported) {
    ConfigComparison result;
    const std::vector<SentLineField> a = WalkSentFields(first);
    const std::vector<SentLineField> b = WalkSentFields(second);
    const std::vector<ScriptLineRef>& layout = ConfigScriptLayout();
    // Without a recorded answer, every field is compared as usual.
    const bool reportedKnown = secondReported && secondReported->Recorded();
    // Two values can differ on lines that are the same to the letter (a text
    // holding ", A=" next to the address); the logger reads such lines alike.
    size_t lineChecked = layout.size();
    // lineChecked starts at a number no layout line has, so the first differing field always
    // builds its line. lineSame is then reused for the later fields of that line.
    bool lineSame = false;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // The reported record is looked up by the walk's position i, not by the field's name.
        if (reportedKnown && !secondReported->IsReported(i)) {
            result.notReported.push_back({a[i].field.where, a[i].field.field});
            continue;
        }
        if (a[i].field.wire == b[i].field.wire)
            continue;
        if (a[i].line != lineChecked) {
            const ScriptLineRef& ref = layout[a[i].line];
            lineChecked = a[i].line;
            // Rebuilt at most once per line that holds a difference. When both built lines are
            // equal, no differing field of that line is reported.
            lineSame = BuildScriptLine(first, ref.kind, ref.channel) ==
                       BuildScriptLine(second, ref.kind, ref.channel);
        }
        if (!lineSame)
            result.differences.push_back(
                {a[i].field.where, a[i].field.field, a[i].field.shown, b[i].field.shown});
    }
    return result;
}

FieldDifference MaskedDifference(const FieldDifference& d) {
    if (!IsSecretField(d.field))
        return d;
    // Both sides get the mask, so a masked line does not tell which value changed.
    const QString mask = QString::fromUtf8(kSecretMaskUtf8);
    return {d.where, d.field, mask, mask};
}

QString DifferenceLine(const FieldDifference& shown, bool showSecrets) {
    const FieldDifference d = showSecrets ? shown : MaskedDifference(shown);
    return QStringLiteral("%1 %2: \"%3\" -> \"%4\"").arg(d.where, d.field, d.first, d.second);
}

QString FieldLabel(const FieldName& f) {
    return f.where + QLatin1Char(' ') + f.field;
}

} // namespace corvina
