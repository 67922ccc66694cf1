// Writing the configuration into the logger.
//
// The lines are those of a configuration file, one per exchange and each
// acknowledged with "OK", in an order of the logger's liking. The logger's
// own PC-link speed (Serial2) goes last, because the logger switches to it as
// soon as it takes the line; the port is then reopened at that speed for the
// closing commands that make the logger store what it got.
#include "configscript.h"
#include "rawtcpsend.h"
#include "taskcommon.h"

namespace corvina {

namespace {

constexpr detail::HandshakeNumbers kHandshake{10, 100, 10, 150, 100};
constexpr int kKeepProgress = -1;

// The numeric lines are formatted into buffers of these sizes (terminating
// zero included); a number too long for its buffer is not sent cut.
int LineBufferSize(LineKind kind) {
    switch (kind) {
    case LineKind::MeasInterval:
    case LineKind::LogInterval:
        return 25;
    case LineKind::MeasDelay:
    case LineKind::RepInterval:
    case LineKind::TimeZone:
        return 20;
    case LineKind::ModemInterval:
    case LineKind::ModemOnTime:
    case LineKind::ModemOnDuration:
        return 30;
    default:
        return kCommandBufferSize;
    }
}

// Shows each unanswered line on a line of its own.
QString ListForDisplay(QString list) {
    list.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    list.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (list.endsWith(QLatin1Char('\n')))
        list.chop(1);
    return list;
}

// The configuration lines a send writes before the store phase: "EWS 0",
// the head, the channel loops, the polynomials, the tail, "EWS 0" again, the
// SMS numbers, the date and time lines when there are any, and Serial2; then
// "SaveConfig", the early-warning switch and "SaveConfig".
int PlannedLineCount(bool date, bool time) {
    return 1 + 22 + 103 + kPolynomials + 7 + 1 + kSmsNumbers + (date ? 1 : 0) + (time ? 1 : 0) + 1 +
           3;
}

class CLineSender {
public:
    CLineSender(CCommandExchange& exchange, CTaskHost& host, QString& noResponse,
                TaskOutcome& counts)
        : m_Exchange(exchange), m_Host(host), m_NoResponse(noResponse), m_Counts(counts) {}

    // Exchanges one line (terminator included); true when acknowledged. A
    // line that cannot be built in its buffer counts as unanswered.
    bool Exchange(const QString& line, int bufferSize = kCommandBufferSize,
                  QByteArrayView expected = "OK") {
        const int number = ++m_nLine;
        m_Host.ShowLine(number, m_Counts.linesTotal);
        const std::optional<QByteArray> bytes = ToNarrowText(line, bufferSize);
        if (!bytes)
            return false;
        const bool ok = m_Exchange.SendAndWait(*bytes, expected, 10) == kResultOk;
        if (ok && !expected.isEmpty())
            m_Counts.lastLineAcknowledged = number;
        return ok;
    }

    // Sleeps, exchanges, shows the progress and lists the line when it was
    // not acknowledged; the task goes on either way.
    void Send(const QString& line, int progress, int bufferSize = kCommandBufferSize,
              int sleepMs = 50) {
        m_Exchange.Sleep(sleepMs);
        const bool ok = Exchange(line, bufferSize);
        if (progress != kKeepProgress)
            m_Host.SetProgress(progress);
        if (!ok)
            m_NoResponse += line;
    }

    void SendKind(const LoggerConfig& cfg, LineKind kind, int progress, int channel = 0) {
        Send(BuildScriptLine(cfg, kind, channel) + QLatin1Char('\r'), progress,
             LineBufferSize(kind));
    }

private:
    CCommandExchange& m_Exchange;
    CTaskHost& m_Host;
    QString& m_NoResponse;
    TaskOutcome& m_Counts;
    int m_nLine = 0;
};

// The date and time lines: the system form's fields when "Set Time" is on
// and all three are filled in, else the PC's time (the host's, on the clock
// the port runs on) when "Set System Time" is on, else none.
QString DateLine(const LoggerConfig& cfg, CTaskHost& host, CLinkClock& clock) {
    const SystemSettings& sys = cfg.System;
    if (sys.SetTime == 1 && !sys.DateDay.isEmpty() && !sys.DateMonth.isEmpty() &&
        !sys.DateYear.isEmpty())
        return QStringLiteral("Date %1.%2.%3\r\n").arg(sys.DateDay, sys.DateMonth, sys.DateYear);
    if (cfg.Link.SetSystemTime == 1) {
        const QDate today = host.LocalTime(clock).date();
        return QString::asprintf("Date %d.%d.%d\r", today.day(), today.month(), today.year());
    }
    return {};
}

QString TimeLine(const LoggerConfig& cfg, CTaskHost& host, CLinkClock& clock) {
    const SystemSettings& sys = cfg.System;
    if (sys.SetTime == 1 && !sys.TimeHour.isEmpty() && !sys.TimeMinute.isEmpty() &&
        !sys.TimeSecond.isEmpty())
        return QStringLiteral("Time %1:%2:%3\r\n")
            .arg(sys.TimeHour, sys.TimeMinute, sys.TimeSecond);
    if (cfg.Link.SetSystemTime == 1) {
        const QTime now = host.LocalTime(clock).time();
        return QString::asprintf("Time %d:%d:%d\r", now.hour(), now.minute(), now.second());
    }
    return {};
}

bool HasDateLine(const LoggerConfig& cfg) {
    const SystemSettings& sys = cfg.System;
    return (sys.SetTime == 1 && !sys.DateDay.isEmpty() && !sys.DateMonth.isEmpty() &&
            !sys.DateYear.isEmpty()) ||
           cfg.Link.SetSystemTime == 1;
}

bool HasTimeLine(const LoggerConfig& cfg) {
    const SystemSettings& sys = cfg.System;
    return (sys.SetTime == 1 && !sys.TimeHour.isEmpty() && !sys.TimeMinute.isEmpty() &&
            !sys.TimeSecond.isEmpty()) ||
           cfg.Link.SetSystemTime == 1;
}

void SendConfigurationLines(const LoggerConfig& cfg, CCommandExchange& exchange, CTaskHost& host,
                            TaskOutcome& outcome) {
    QString& noResponse = outcome.noResponseList;
    outcome.linesTotal = PlannedLineCount(HasDateLine(cfg), HasTimeLine(cfg));
    CLineSender out(exchange, host, noResponse, outcome);
    // Early warning stays off while the rules change.
    out.Send(QStringLiteral("EWS 0\r"), kKeepProgress);
    struct KeyLine {
        LineKind kind;
        int progress;
    };
    static const KeyLine kHead[] = {
        {LineKind::Name, kKeepProgress},
        {LineKind::MeasInterval, 2},
        {LineKind::MeasDelay, 3},
        {LineKind::RepInterval, 4},
        {LineKind::LogInterval, 5},
        {LineKind::Serial1, 6},
        {LineKind::DataFormat, 7},
        {LineKind::RS485Address, 7},
        {LineKind::RS485, 8},
        {LineKind::ModemInterval, 9},
        {LineKind::ModemOnTime, 10},
        {LineKind::ModemOnDuration, 11},
        {LineKind::ModemPIN, 12},
        {LineKind::APN, 14},
        {LineKind::IP, 15},
        {LineKind::EmailFrom, 16},
        {LineKind::EmailTo, 17},
        {LineKind::UserName, 18},
        {LineKind::Password, 19},
        {LineKind::TimeServer, 20},
        {LineKind::TimeZone, 21},
        {LineKind::Ftp, 22},
    };
    for (const KeyLine& k : kHead)
        out.SendKind(cfg, k.kind, k.progress);

    // Channel lines, with the progress in tenths of a percent per channel.
    struct ChannelLoop {
        LineKind kind;
        int first; // 0-based index
        int last;
        int base;
        int tenthsPerChannel;
        int after;
    };
    static const ChannelLoop kLoops[] = {
        {LineKind::AnalogShort, 0, 7, 22, 12, 30}, {LineKind::AnalogLong, 8, 19, 30, 8, 40},
        {LineKind::Digital, 0, 7, 40, 12, 50},     {LineKind::Internal, 0, 18, 50, 7, 60},
        {LineKind::Serial, 0, 7, 60, 12, 70},      {LineKind::Output, 0, 31, 70, 3, 80},
        {LineKind::Rule, 0, 15, 80, 3, 85},
    };
    for (const ChannelLoop& loop : kLoops) {
        for (int i = loop.first; i <= loop.last; ++i)
            out.SendKind(cfg, loop.kind, (i - loop.first) * loop.tenthsPerChannel / 10 + loop.base,
                         i + 1);
        host.SetProgress(loop.after);
    }
    // Polynomials from P16 down to P1.
    for (int i = kPolynomials - 1; i >= 0; --i)
        out.SendKind(cfg, LineKind::Polynomial, (15 - i) * 3 / 10 + 85, i + 1);
    host.SetProgress(90);

    static const KeyLine kTail[] = {
        {LineKind::IPConnect, 91},      {LineKind::IPConfig, 92},    {LineKind::UserNameConfig, 93},
        {LineKind::PasswordConfig, 93}, {LineKind::UserNameApn, 94}, {LineKind::PasswordApn, 94},
        {LineKind::SmsCenter, 94},
    };
    for (const KeyLine& k : kTail)
        out.SendKind(cfg, k.kind, k.progress);

    out.Send(QStringLiteral("EWS 0\r\n"), 94, kCommandBufferSize, 100);

    // The SMS numbers stop at the first one the logger does not take.
    QString refused;
    for (int n = 1; n <= kSmsNumbers; ++n) {
        exchange.Sleep(50);
        const QString line = BuildScriptLine(cfg, LineKind::SmsNumber, n) + QLatin1Char('\r');
        if (!out.Exchange(line)) {
            refused = line;
            break;
        }
    }
    host.SetProgress(95);
    noResponse += refused;

    const QString date = DateLine(cfg, host, exchange.Port().Clock());
    exchange.Sleep(50);
    if (!date.isEmpty() && !out.Exchange(date))
        noResponse += date;
    host.SetProgress(96);

    const QString time = TimeLine(cfg, host, exchange.Port().Clock());
    exchange.Sleep(50);
    if (!time.isEmpty() && !out.Exchange(time))
        noResponse += time;
    host.SetProgress(97);

    // No answer is awaited: it would come at the new speed.
    exchange.Sleep(50);
    const QString serial2 = BuildScriptLine(cfg, LineKind::Serial2) + QLatin1Char('\r');
    if (!out.Exchange(serial2, kCommandBufferSize, ""))
        noResponse += serial2;
}

// At the logger's new speed: store, restore the early-warning switch, store
// again, leave service mode.
void StoreConfiguration(int port, const LoggerConfig& cfg, CCommandExchange& exchange,
                        CTaskHost& host, TaskOutcome& outcome) {
    QString& noResponse = outcome.noResponseList;
    // The three store lines are the last of the send's count.
    const int storeFirst = outcome.linesTotal - 2;
    auto acknowledged = [&](int offset, int result) {
        host.ShowLine(storeFirst + offset, outcome.linesTotal);
        if (result == kResultOk)
            outcome.lastLineAcknowledged = storeFirst + offset;
        return result;
    };
    const uint32_t baud = TaskBaudRate(cfg.System.Serial2);
    exchange.Sleep(500);
    exchange.OpenTaskPort(port, baud);
    exchange.Sleep(500);

    exchange.Sleep(50);
    exchange.SendAndWait("\r", "", 10);
    exchange.Sleep(50);
    acknowledged(0, exchange.SendAndWait("SaveConfig\r", "OK", 10));

    host.SetProgress(99);
    exchange.Sleep(100);
    const QString ews =
        cfg.System.EWS == 1 ? QStringLiteral("EWS 1\r\n") : QStringLiteral("EWS 0\r\n");
    const int ewsResult = acknowledged(1, exchange.SendAndWait(ews.toLatin1(), "OK", 10));
    host.SetProgress(99);
    if (ewsResult != kResultOk)
        noResponse += ews;

    exchange.Sleep(50);
    exchange.SendAndWait("\r", "", 10);
    exchange.Sleep(50);
    if (acknowledged(2, exchange.SendAndWait("SaveConfig\r", "OK", 10)) != kResultOk)
        noResponse += QStringLiteral("SaveConfig\r");
    host.SetProgress(99);

    exchange.Sleep(50);
    exchange.SendAndWait("Exit\r", "", 10);
    host.SetProgress(100);
    exchange.Port().Flush();
    exchange.Port().Close();
    host.SetProgress(0);
}

} // namespace

bool SendSetTheClock(const LoggerConfig& cfg, const QString& noResponse) {
    if (!HasDateLine(cfg) || !HasTimeLine(cfg))
        return false;
    for (const QString& line : noResponse.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1String("Date ")) || text.startsWith(QLatin1String("Time ")))
            return false;
    }
    return true;
}

TaskOutcome SendThread(const LoggerConfig& start, CTaskHost& host, CCommandExchange& exchange) {
    TaskOutcome outcome;
    outcome.task = LoggerTaskKind::Send;
    outcome.config = start;
    const LoggerConfig& cfg = outcome.config;
    QString& noResponse = outcome.noResponseList;
    int result = kResultOk;
    QString failure; // a port failure's message
    outcome.lastSpeed = cfg.Link.PortSpeed;
    if (const QString problem = RawTcpSendProblem(cfg); !problem.isEmpty()) {
        outcome.result = kResultPortFailure;
        detail::ShowResultMessage(host, outcome.task, outcome.result, problem);
        return outcome;
    }
    try {
        const int port = TaskPortNumber(cfg.Link.PortName);
        bool linesSent = false;
        try {
            exchange.OpenTaskPort(port, TaskBaudRate(cfg.Link.PortSpeed));
            host.SetProgress(1);
            result = detail::ServiceHandshake(exchange, host, kHandshake);
            host.SetProgress(1);
            if (result == kResultOk) {
                outcome.pastHandshake = true;
                SendConfigurationLines(cfg, exchange, host, outcome);
                exchange.Port().Flush();
                exchange.Sleep(50);
                exchange.Port().Close();
                host.SetProgress(98);
                linesSent = true;
            }
        } catch (const CSerialException& e) {
            result = ResultOfPortFailure(e);
            failure = PortFailureMessage(e);
            host.NotePortFailure(e.m_dwError, e.m_strDevice);
        }
        if (linesSent && result == kResultOk) {
            outcome.lastSpeed = cfg.System.Serial2;
            try {
                StoreConfiguration(port, cfg, exchange, host, outcome);
            } catch (const CSerialException& e) {
                result = ResultOfPortFailure(e);
                failure = PortFailureMessage(e);
                host.NotePortFailure(e.m_dwError, e.m_strDevice);
            }
        }
    } catch (const CTaskAbandoned&) {
        detail::ReleasePort(exchange);
        outcome.result = -1;
        return outcome;
    }
    detail::ReleasePort(exchange);

    // From now on the logger's PC link runs at the speed of its port 1.
    outcome.config.Link.PortSpeed = cfg.System.Serial1;
    outcome.result = result;
    detail::ShowResultMessage(host, outcome.task, result, failure);
    if (!noResponse.isEmpty())
        host.ShowError(QString::fromLatin1(kNoResponseCaption), ListForDisplay(noResponse));
    return outcome;
}

} // namespace corvina
