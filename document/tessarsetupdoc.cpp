/*
 * The document: reads configuration files into the model and writes the model back.
 * LoadConfigScript reads a device twice: first to learn the line ends, then byte by byte, parsing
 * each LF-ended line and skipping overlong ones. Open reads into a fresh NewConfiguration and
 * replaces the model only when the file held a known line; Merge reads over the current model.
 * Save refuses while an activity runs, when the active view cannot store, or when the script fails
 * to encode or to round-trip, and only then writes. New, Open and Save each end by taking the
 * saved state.
 */
#include "tessarsetupdoc.h"

#include "activity.h"
#include "boundedread.h"
#include "configparser.h"
#include "configscript.h"
#include "newconfiguration.h"
#include "roundtripcheck.h"
#include "safewrite.h"
#include "sensorcatalogue.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvina {

namespace {

const char* const kBusyOpen = "The file cannot be opened while the logger is being read, "
                              "written or reset. Try again when it has finished.";
const char* const kBusySave = "The file cannot be saved while the logger is being read, "
                              "written or reset. Try again when it has finished.";

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

namespace {

// Hands every chunk of the device, from where it stands to its end, to take.
template <typename Take> void ForEachChunk(QIODevice& in, Take take) {
    // A 64 KiB buffer on the stack. A read result of 0 (end) or -1 (error) both end the loop.
    char chunk[64 * 1024];
    for (;;) {
        const qint64 got = in.read(chunk, sizeof chunk);
        if (got <= 0)
            return;
        take(QByteArrayView(chunk, got));
    }
}

struct LineEnds {
    bool crlf = false;
    bool lf = false;
    bool empty = true;
};

// previous survives across chunks, so a CR at the end of one chunk still pairs with an LF opening
// the next. empty stays true only when no byte was read.
LineEnds ScanLineEnds(QIODevice& in) {
    LineEnds ends;
    char previous = 0;
    ForEachChunk(in, [&](QByteArrayView chunk) {
        ends.empty = false;
        for (const char byte : chunk) {
            if (byte == '\n') {
                ends.lf = true;
                ends.crlf = ends.crlf || previous == '\r';
            }
            previous = byte;
        }
    });
    return ends;
}

} // namespace

LoadReport LoadConfigScript(LoggerConfig& cfg, QIODevice& in) {
    // The line ends are known only once the whole file was seen: a device
    // that cannot go back is taken whole first.
    QBuffer whole;
    QIODevice* source = &in;
    // A sequential device cannot seek back, so it is buffered whole before the two passes.
    if (in.isSequential()) {
        whole.setData(in.readAll());
        whole.open(QIODevice::ReadOnly);
        source = &whole;
    }
    // Both passes start at the device's current position, not necessarily at 0.
    const qint64 start = source->pos();
    const LineEnds ends = ScanLineEnds(*source);
    source->seek(start);

    LoadReport report;
    report.empty = ends.empty;
    // LF-only means no LF anywhere follows a CR. In a file that mixes both endings, the bare-LF
    // lines reach the parser without a CR and are not read.
    report.lfLineEnds = ends.lf && !ends.crlf;
    QByteArray line;
    line.reserve(kMaxScriptLineBytes + 2);
    bool overlong = false;
    // Stores nothing once the line passes 127 bytes, so memory stays bounded. A 125-character line
    // plus CR LF is 127 bytes and is parsed; a 126-character line reaches 128 and is skipped.
    auto append = [&](char byte) {
        if (overlong)
            return;
        line.append(byte);
        overlong = line.size() > kMaxScriptLineBytes;
    };
    ForEachChunk(*source, [&](QByteArrayView chunk) {
        for (const char byte : chunk) {
            // In an LF-only file a CR is put before each LF, because the parser reads a line only
            // when a CR follows it.
            if (byte == '\n' && report.lfLineEnds)
                append('\r');
            append(byte);
            // Bytes after the last LF never reach the parser, so a final line without LF is
            // neither read nor counted.
            if (byte != '\n')
                continue;
            if (overlong) {
                ++report.linesSkipped;
            } else {
                report.linesKnown += ParseConfigScript(cfg, line);
                ++report.linesRead;
            }
            line.clear();
            overlong = false;
        }
    });
    return report;
}

QStringList LoadNotes(const LoadReport& report) {
    QStringList notes;
    if (report.lfLineEnds)
        notes << QStringLiteral("The file's lines end with LF only; they were read as CR LF.");
    if (report.linesSkipped == 1)
        notes << QStringLiteral("1 line of 128 characters or more was skipped.");
    else if (report.linesSkipped > 1)
        notes << QStringLiteral("%1 lines of 128 characters or more were skipped.")
                     .arg(report.linesSkipped);
    return notes;
}

CTessarSetupDoc::CTessarSetupDoc(LoggerConfig& cfg) : m_cfg(cfg) {}

QString CTessarSetupDoc::GetTitle() const {
    return m_path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_path).fileName();
}

// Order matters: the views are created, the model reset, the ports probed and the catalogue built,
// then the result is taken as saved, so a new document starts unchanged.
bool CTessarSetupDoc::OnNewDocument() {
    if (ActivityFlags.load() != 0)
        return false;
    m_path.clear();
    if (m_views)
        m_views->CreateViews();
    m_cfg = NewConfiguration(m_cfg);
    RefreshPortPresence();
    BuildSensorCatalogue(m_cfg);
    m_saved.Take(m_cfg);
    return true;
}

bool CTessarSetupDoc::RefreshPortPresence() {
    if (ActivityFlags.load() != 0)
        return false;
    bool changed = false;
    // Probes ports 1 to 255; with no probe set, every port reads absent. Returns whether any entry
    // changed.
    for (int n = 1; n <= 255; ++n) {
        const int32_t present = (m_probe && m_probe(n)) ? 1 : 0;
        changed = changed || m_cfg.PortPresence[size_t(n)] != present;
        m_cfg.PortPresence[size_t(n)] = present;
    }
    return changed;
}

bool CTessarSetupDoc::ReadFileInto(LoggerConfig& loaded, const QString& path, QString* error,
                                   LoadReport* report) const {
    // A file named as the document's but not read would be overwritten by the
    // next save with whatever the model holds: refuse instead.
    if (!ModelIsQuiet()) {
        SetError(error, QString::fromLatin1(kBusyOpen));
        return false;
    }
    // Files that are not regular files are accepted unless m_regularFilesOnly is set.
    const BoundedRead bytes = ReadFileBounded(path, !m_regularFilesOnly);
    if (!bytes.ok()) {
        SetError(error, bytes.error);
        return false;
    }
    QBuffer file;
    file.setData(bytes.bytes);
    file.open(QIODevice::ReadOnly);
    const LoadReport read = LoadConfigScript(loaded, file);
    if (report)
        *report = read;
    // An empty file is accepted and gives the new configuration. A non-empty file with no known
    // line is refused.
    if (!read.empty && read.linesKnown == 0) {
        SetError(error, QStringLiteral("%1 holds no configuration line; it was not opened.")
                            .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

bool CTessarSetupDoc::OnOpenDocument(const QString& path, QString* error, LoadReport* report) {
    // Read into a copy: a file that turns out to be no configuration file
    // leaves the configuration as it was.
    LoggerConfig loaded = NewConfiguration(m_cfg);
    if (!ReadFileInto(loaded, path, error, report))
        return false;
    m_cfg = std::move(loaded);
    m_path = path;
    m_saved.Take(m_cfg);
    return true;
}

bool CTessarSetupDoc::MergeLinesFromFile(const QString& path, QString* error, LoadReport* report) {
    // Lines are read over a copy of the current model, so a refused file leaves it untouched. The
    // saved state is not taken, so a merge counts as a change.
    LoggerConfig merged = m_cfg;
    if (!ReadFileInto(merged, path, error, report))
        return false;
    m_cfg = std::move(merged);
    return true;
}

bool CTessarSetupDoc::OnSaveDocument(const QString& path, QString* error) {
    if (!ModelIsQuiet()) {
        SetError(error, QString::fromLatin1(kBusySave));
        return false;
    }
    // A view that will not store its edits stops the save with an empty message.
    if (m_views && !m_views->StoreActiveView()) {
        SetError(error, QString());
        return false;
    }
    // Encoding comes first, so its error names the field that cannot be written. The round-trip
    // check follows, and the file is written only after both pass.
    const EncodedScript script = EncodeConfigScript(m_cfg);
    if (!script.ok()) {
        SetError(error, QStringLiteral("%1 was not saved. %2").arg(path, script.error));
        return false;
    }
    if (const auto problem = CheckRoundTrip(m_cfg)) {
        SetError(error, QStringLiteral("%1 was not saved. %2.").arg(path, problem->message));
        return false;
    }
    QString reason;
    if (!WriteFileSafely(path, script.bytes, {}, &reason)) {
        SetError(error, QStringLiteral("Cannot save %1: %2").arg(path, reason));
        return false;
    }
    // Path and saved state change only after a successful write.
    m_path = path;
    m_saved.Take(m_cfg);
    return true;
}

} // namespace corvina
