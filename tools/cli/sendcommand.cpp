/*
 * Sends a configuration to the logger, for send and restore alike. Both read their options through
 * ReadSendOptions, which adds every send flag and opens the session log. Send then loads FILE
 * through CTessarSetupDoc, while restore loads a history version into a new document. Both end in
 * SendConfiguration, and restore also names the serial number that the logger must have.
 */
#include "sendcommand.h"

#include "cliconsole.h"
#include "historydiff.h"
#include "loggercommand.h"
#include "restorecommand.h"
#include "tessarsetupdoc.h"

namespace corvina {

namespace {

constexpr unsigned kSendFlags = kSetTimeFlag | kVerifyFlag | kBackupOption | kShowSecretsFlag;

// Send's options for send and restore alike, with the session log opened;
// the one FILE into *file where the command takes one (restore: none). A
// value when the command is to exit with it.
std::optional<int> ReadSendOptions(const CommandSpec& entry, const QStringList& args,
                                   LoggerOptions& options, QString* file = nullptr) {
    CCommandLine line(entry);
    AddLoggerOptions(line, kSendFlags);
    if (const auto done = line.Parse(args))
        return done;
    const QString name = QString::fromUtf8(entry.name);
    const QStringList files = line.Positional();
    // Whether a file pointer is given decides the count: send must give exactly one file and
    // restore none, and the message names the command from its spec.
    if (files.size() != (file ? 1 : 0))
        return line.UsageError(file ? QStringLiteral("%1 takes exactly one file").arg(name)
                                    : QStringLiteral("%1 takes no file").arg(name));
    if (const auto done = ReadLoggerOptions(line, options))
        return done;
    if (file)
        *file = files.first();
    return std::nullopt;
}

} // namespace

const CommandSpec kSendCommand = {
    "send",
    "FILE --port COMn [--speed BPS] [--set-time] [--verify [--show-secrets]]\n"
    " [--backup DIR]",
    "send configuration file FILE to the logger and have it stored;\n"
    "--set-time also sets the logger's clock to this PC's; --verify\n"
    "reads the configuration back afterwards and exits with 4 when the\n"
    "logger holds something else (the differing fields on stderr);\n"
    "--backup first saves the logger's configuration as\n"
    "DIR/<SN>/<yyyymmdd-hhmmss>-before-send.txt (reset: -before-reset.txt)\n"};

int Send(const QStringList& args) {
    LoggerOptions options;
    QString file;
    if (const auto done = ReadSendOptions(kSendCommand, args, options, &file))
        return *done;
    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    if (!OpenInput(doc, file))
        return kExitNoInput;
    return SendConfiguration(cfg, options);
}

int RestoreVersion(const QString& serialNumber, const QByteArray& script, const QStringList& args) {
    LoggerOptions options;
    if (const auto done = ReadSendOptions(kRestoreCommand, args, options))
        return *done;
    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    // OnNewDocument runs before LoadHistoryFile, so the history text is loaded onto a new
    // document's configuration.
    doc.OnNewDocument();
    LoadHistoryFile(cfg, script);
    // The serial number goes with the send so that a logger with another serial number is refused.
    return SendConfiguration(cfg, options, serialNumber);
}

} // namespace corvina
