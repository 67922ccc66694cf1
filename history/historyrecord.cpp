/*
 * Builds the commit record for a job from its JobFacts: the serial number, the configuration
 * encoded as script bytes, a subject line and a fixed set of trailers. Sends and restores get a
 * result text from their verify figures and a Clock-Set trailer. Every other job is a read, gets
 * the result "read", and carries the logger's clock and firmware. HistoryRecordForJob refuses
 * failed jobs, jobs with no known serial number and configurations that cannot be encoded.
 */
#include "historyrecord.h"

#include "configscript.h"
#include "historyclock.h"

namespace corvina {

// These words are what the Task trailer holds, and Comparison in historyjob.cpp matches "send" and
// "restore" against them; a value outside the enum falls through to an empty word.
QString HistoryTaskWord(HistoryJob job) {
    switch (job) {
    case HistoryJob::Retrieve:
        return QStringLiteral("retrieve");
    case HistoryJob::BackupBeforeSend:
        return QStringLiteral("backup before send");
    case HistoryJob::BackupBeforeReset:
        return QStringLiteral("backup before reset");
    case HistoryJob::Verify:
        return QStringLiteral("verify");
    case HistoryJob::Compare:
        return QStringLiteral("compare");
    case HistoryJob::Send:
        return QStringLiteral("send");
    case HistoryJob::Restore:
        return QStringLiteral("restore");
    }
    return {};
}

QString HistoryProgramName() {
    // CORVINA_VERSION is pasted into the literal, so it must expand to a string literal.
    return QStringLiteral("CorvinaSetup " CORVINA_VERSION);
}

namespace {

bool IsSend(HistoryJob job) {
    return job == HistoryJob::Send || job == HistoryJob::Restore;
}

// A difference count takes priority over the verified flag: 3 differences and 2 unanswered
// commands give "3 fields differ, 2 commands unanswered", and 0 differences with verified false
// give "not verified".
QString SendResult(const JobFacts& facts) {
    QString result;
    if (facts.differences > 0)
        result = facts.differences == 1 ? QStringLiteral("1 field differs")
                                        : QStringLiteral("%1 fields differ").arg(facts.differences);
    else
        result = facts.verified ? QStringLiteral("verified") : QStringLiteral("not verified");
    if (facts.unansweredCommands > 0)
        result += QStringLiteral(", %1 commands unanswered").arg(facts.unansweredCommands);
    return result;
}

QString Subject(const JobFacts& facts, const QString& result) {
    switch (facts.job) {
    case HistoryJob::Retrieve:
        return QStringLiteral("Retrieve from %1").arg(facts.port);
    case HistoryJob::BackupBeforeSend:
        return QStringLiteral("Backup before send from %1").arg(facts.port);
    case HistoryJob::BackupBeforeReset:
        return QStringLiteral("Backup before reset from %1").arg(facts.port);
    case HistoryJob::Verify:
        return QStringLiteral("Verify read from %1").arg(facts.port);
    case HistoryJob::Compare:
        return QStringLiteral("Compare read from %1").arg(facts.port);
    case HistoryJob::Send:
        return QStringLiteral("Send from %1: %2").arg(facts.port, result);
    case HistoryJob::Restore:
        return QStringLiteral("Restore from %1: %2").arg(facts.port, result);
    }
    return {};
}

QString Firmware(const SystemSettings& sys) {
    const QString v = sys.Version.trimmed();
    // A version text starting with "Version" loses those seven characters, so "Version 2.1"
    // becomes "2.1"; any other text is kept, trimmed.
    return v.startsWith(QLatin1String("Version")) ? v.mid(7).trimmed() : v;
}

} // namespace

JobFacts FactsOfJob(HistoryJob job, const QString& port, int result, const LoggerConfig& cfg,
                    const QString& serialNumber) {
    JobFacts facts;
    facts.job = job;
    facts.port = port;
    facts.result = result;
    facts.config = cfg;
    facts.serialNumber = serialNumber;
    return facts;
}

std::optional<HistoryRecord> HistoryRecordForJob(const JobFacts& facts, QString* why) {
    const auto none = [&](const QString& text) -> std::optional<HistoryRecord> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (facts.result != 0)
        return none(QStringLiteral("The job failed; nothing is recorded."));
    // A serial number learned by another read of the same job takes precedence over the one in the
    // configuration.
    const QString sn =
        facts.serialNumber.isEmpty() ? facts.config.System.SN.trimmed() : facts.serialNumber;
    if (sn.isEmpty())
        return none(QStringLiteral("The logger's serial number is not known (a send learns it "
                                   "from its backup or verify read); nothing is recorded."));
    const EncodedScript script = EncodeConfigScript(facts.config);
    // An encoding failure returns the encoder's own error as the reason.
    if (!script.ok())
        return none(script.error);

    HistoryRecord record;
    record.serialNumber = sn;
    record.script = script.bytes;
    record.when = facts.when;
    // All reads share the result "read"; only send and restore get verify figures.
    const QString result = IsSend(facts.job) ? SendResult(facts) : QStringLiteral("read");
    record.subject = Subject(facts, result);
    record.trailers = {
        {QStringLiteral("Task"), HistoryTaskWord(facts.job)},
        {QStringLiteral("Port"), facts.port},
        {QStringLiteral("Result"), result},
        {QStringLiteral("Program"), HistoryProgramName()},
    };
    if (IsSend(facts.job)) {
        record.trailers.emplace_back(QStringLiteral("Clock-Set"),
                                     ClockSetTrailer(facts.clockSet, facts.clockAfter));
        // A send that set the clock is committed even when the file is unchanged, so that the
        // clock setting appears in the history.
        record.commitUnchanged = facts.clockSet;
    } else {
        record.trailers.emplace_back(QStringLiteral("Logger-Clock"),
                                     LoggerClockTrailer(facts.config.System));
        record.trailers.emplace_back(QStringLiteral("Firmware"), Firmware(facts.config.System));
    }
    return record;
}

} // namespace corvina
