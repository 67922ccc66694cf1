/*
 * Shared pieces of the logger tasks. It maps a task kind to its activity bit and its user message,
 * runs a task by kind, and optionally wraps the run in a session-log transcript. It also carries a
 * task's outcome over into a configuration. The retrieve's start values and its serial driver
 * table parser live here too. In detail, a service session is opened with OpenServiceSession,
 * which runs ServiceHandshake, and closed with EndServiceSession, which sends Exit only after a
 * good result and closes the port.
 */
#include "loggertasks.h"

#include "activity.h"
#include "cnumbers.h"
#include "linkclock.h"
#include "sessionlog.h"
#include "taskcommon.h"

namespace corvina {

uint32_t ActivityBitOf(LoggerTaskKind task) {
    switch (task) {
    case LoggerTaskKind::Retrieve:
        return kActivityRetrieve;
    case LoggerTaskKind::Send:
        return kActivitySend;
    case LoggerTaskKind::Default:
        return kActivityReset;
    }
    // Any value outside the three kinds gives 0, no activity bit.
    return 0;
}

QDateTime CTaskHost::LocalTime(CLinkClock& linkClock) {
    return QDateTime::fromMSecsSinceEpoch(linkClock.EpochMs());
}

QString TaskResultMessage(LoggerTaskKind task, int result) {
    struct Message {
        int result;
        const char* text;
    };
    // The retrieve and reset tasks spell code 2 with two blanks; loggers'
    // users know the texts as they stand.
    static const Message kMessages[] = {
        {kResultNoResponse, "No Response from Datalogger"},
        {kResultPortBusy, "COM port used by another application"},
        {kResultPortFailure, "Communication Error. Check PC baud rate setting, please."},
    };
    // The Send task spells this text with one blank, the other tasks with two.
    if (result == kResultNotExpected) {
        return task == LoggerTaskKind::Send
                   ? QStringLiteral("No Expected Response from Datalogger")
                   : QStringLiteral("No Expected  Response from Datalogger");
    }
    // Results not in the table, such as OK, give an empty text; callers read that as "no message".
    for (const Message& m : kMessages) {
        if (m.result == result)
            return QString::fromLatin1(m.text);
    }
    return {};
}

TaskOutcome RunLoggerTask(LoggerTaskKind task, const LoggerConfig& start, CTaskHost& host,
                          CCommandExchange& exchange) {
    switch (task) {
    case LoggerTaskKind::Retrieve:
        return RetrieveThread(start, host, exchange);
    case LoggerTaskKind::Send:
        return SendThread(start, host, exchange);
    case LoggerTaskKind::Default:
        return DefaultThread(start, host, exchange);
    }
    // A kind outside the three gives a default TaskOutcome.
    return {};
}

TaskOutcome RunLoggedTask(LoggerTaskKind task, const LoggerConfig& start, CTaskHost& host,
                          CCommandExchange& exchange, CSessionLog* log, const QString& label) {
    // Without an open log, the task runs with no transcript lines at all.
    if (!log || !log->IsOpen())
        return RunLoggerTask(task, start, host, exchange);
    static const char* const kNames[] = {"retrieve", "send", "reset"};
    // The label, when given, replaces the task's name from kNames, which is indexed by the task's
    // enum value.
    const QString name = label.isEmpty() ? QLatin1String(kNames[int(task)]) : label;
    log->Note(QStringLiteral("%1 %2 %3").arg(name, start.Link.PortName, start.Link.PortSpeed));
    // The log is attached to the exchange only while the task runs.
    exchange.SetSessionLog(log);
    TaskOutcome outcome;
    try {
        outcome = RunLoggerTask(task, start, host, exchange);
    } catch (...) {
        exchange.SetSessionLog(nullptr);
        log->Note(QStringLiteral("%1 ended abnormally").arg(name));
        log->Flush();
        throw;
    }
    exchange.SetSessionLog(nullptr);
    // The closing line reads "result N", then the result's message if it has one, then the
    // unanswered list if there is one.
    QString result = QStringLiteral("result %1").arg(outcome.result);
    if (const QString message = TaskResultMessage(task, outcome.result); !message.isEmpty())
        result += QStringLiteral(" ") + message;
    if (!outcome.noResponseList.isEmpty())
        result += QStringLiteral(", unanswered: ") + outcome.noResponseList;
    log->Note(result);
    log->Flush();
    return outcome;
}

void ApplyTaskOutcome(LoggerConfig& target, const TaskOutcome& outcome) {
    // A stopped task leaves the target unchanged.
    if (outcome.result < 0)
        return;
    // A retrieve that failed - no logger, a busy port, a logger that fell
    // silent halfway - holds its starting values and a part of the answers;
    // taking that over would replace the user's configuration with it.
    if (outcome.task == LoggerTaskKind::Retrieve && outcome.result != kResultOk)
        return;
    // A send changes only the port speed, to the speed the send ended at.
    if (outcome.task == LoggerTaskKind::Send) {
        target.Link.PortSpeed = outcome.config.Link.PortSpeed;
        return;
    }
    // The logger's configuration replaces the forms'; the PC's records stay.
    static_cast<ConfigurationRecord&>(target) = outcome.config;
}

// An access-denied error means another program holds the port (kResultPortBusy); any other error
// counts as a port failure. The message is traced first.
int ResultOfPortFailure(const CSerialException& e) {
    LinkTrace("Handle Exception, Message %s\n", qPrintable(e.GetErrorMessage()));
    return e.IsAccessDenied() ? kResultPortBusy : kResultPortFailure;
}

// Fixed start values for a retrieve. Every channel, rule, polynomial and SMS number, and the
// listed system and modem fields, are overwritten. A field the logger's answers never name then
// keeps these values.
void WriteRetrieveStartValues(LoggerConfig& cfg) {
    for (AnalogInput& a : cfg.Analog) {
        a.Measure = 0;
        a.Ratio = 0;
        a.Vect = 0;
        a.Range = QStringLiteral("2500");
        a.Polarity = QStringLiteral("BIP");
        a.Sensor.clear();
        a.Poly = QStringLiteral("P1");
        a.Output = QStringLiteral("O0");
    }
    for (DigitalInput& d : cfg.Digital) {
        d.Measure = 0;
        d.Type = QStringLiteral("FREQ");
        d.Sensor.clear();
        d.Poly = QStringLiteral("P1");
        d.Output = QStringLiteral("O0");
    }
    for (InternalInput& i : cfg.Internal) {
        i.Poly = QStringLiteral("P1");
        i.Output = QStringLiteral("O0");
        i.Input1 = QStringLiteral("0");
        i.Input2 = QStringLiteral("0");
    }
    for (SerialInput& s : cfg.Serial) {
        s.Measure = 0;
        s.Com = QStringLiteral("COM1");
        s.Brate = QStringLiteral("115200");
        s.Bits = QStringLiteral("8");
        s.Parity = QStringLiteral("None");
        s.Stopb = QStringLiteral("1");
        s.Driver = QStringLiteral("0");
        s.Address.clear();
    }
    for (OutputChannel& o : cfg.Outputs) {
        o.Input = QStringLiteral("0");
        o.Min = 0;
        o.Max = 0;
        o.Sdev = 0;
        o.Vect = 0;
        o.Poly = QStringLiteral("P1");
        o.Alias.clear();
    }
    for (EwsRule& e : cfg.Ews) {
        e.Input = QStringLiteral("0");
        e.Type = QStringLiteral("NONE");
        e.LogInt.clear();
        e.ModemInt.clear();
        e.Alarm.clear();
        e.Units.clear();
    }
    for (Polynomial& p : cfg.Polys)
        p = Polynomial{};
    for (QString& number : cfg.SmsNumber)
        number.clear();

    SystemSettings& sys = cfg.System;
    sys.Vref = 0.0f;
    sys.MeasInterval = 0;
    sys.MeasDelay = 0;
    sys.LogInterval = 0;
    sys.RepInterval = 0;
    sys.SN.clear();
    sys.Name.clear();
    sys.Serial1 = QStringLiteral("115200");
    sys.Serial2 = QStringLiteral("115200");
    sys.RS485 = 0;
    sys.DataFormat = QStringLiteral("Default");

    ModemSettings& modem = cfg.Modem;
    modem.ModemInterval = 0.0f;
    modem.ModemOnTimeHour = 0;
    modem.ModemOnTimeMinute = 0;
    modem.ModemOnDuration = 0;
    modem.TimeZone = 0;
    // Each listed modem text is cleared through a pointer, so one loop covers all sixteen fields.
    for (QString* text :
         {&modem.ModemPIN, &modem.ModemNumber, &modem.APN, &modem.IP, &modem.UserName,
          &modem.Password, &modem.EmailFrom, &modem.EmailTo, &modem.TimeServer, &modem.SmsCenter,
          &modem.IPConnect, &modem.IPConfig, &modem.UserNameConfig, &modem.PasswordConfig,
          &modem.UserNameApn, &modem.PasswordApn})
        text->clear();
    modem.ModemMode = QStringLiteral("EMAIL");
}

void FillSerialDriverTable(LoggerConfig& cfg, QByteArrayView answer) {
    // The answer holds only ASCII bytes (the exchange drops all others).
    const QString text = QString::fromLatin1(answer).mid(16);
    qsizetype pos = 0;
    size_t index = 0;
    for (;;) {
        // Only LF-ended lines are read; text after the last LF is ignored.
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), pos);
        if (lf < 0)
            break;
        const QStringView line = QStringView(text).mid(pos, lf - pos);
        pos = lf + 1;
        // Lines of 4 characters or fewer are skipped and take no table entry.
        if (line.size() <= 4)
            continue;
        // Parsing stops when the table is full, whatever lines are left.
        if (index >= cfg.Drivers.size())
            break;
        // A missing comma or CR leaves its piece empty, and an empty number
        // reads 0.
        const qsizetype comma1 = line.indexOf(QLatin1Char(','));
        const qsizetype comma2 = comma1 < 0 ? -1 : line.indexOf(QLatin1Char(','), comma1 + 1);
        const qsizetype cr = comma2 < 0 ? -1 : line.indexOf(QLatin1Char('\r'), comma2 + 1);
        // Each line reads as "id,kind,name\r". For example, "3,1,ABC\r" gives Id 3, Kind 1 and
        // Name "ABC".
        SerialDriver& entry = cfg.Drivers[index++];
        entry.Id = comma1 < 0 ? 0 : LeadingInt32(line.left(comma1));
        entry.Kind = comma2 < 0 ? 0 : LeadingInt32(line.mid(comma1 + 1, comma2 - comma1 - 1));
        entry.Name = cr < 0 ? QString() : line.mid(comma2 + 1, cr - comma2 - 1).toString();
    }
}

namespace detail {

int ServiceHandshake(CCommandExchange& exchange, CTaskHost& host, const HandshakeNumbers& n) {
    // Each command is sent only after the previous one answered OK, but both sleeps always happen.
    // The first failed result is returned.
    int result = exchange.SendAndWait("\r", "", n.crReads);
    exchange.Sleep(n.crSleepMs);
    if (result == kResultOk)
        result = exchange.SendAndWait("Exit\r", "", n.exitReads);
    exchange.Sleep(n.exitSleepMs);
    // A negative progress value leaves the progress as it is.
    if (n.progressBeforeService >= 0)
        host.SetProgress(n.progressBeforeService);
    // Only this last command checks the answer text, for "Service mode started".
    if (result == kResultOk)
        result = exchange.SendAndWait("Service\r", "Service mode started", n.serviceReads);
    return result;
}

int OpenServiceSession(CCommandExchange& exchange, CTaskHost& host, const LinkSettings& link,
                       const HandshakeNumbers& n, int opened, int shaken) {
    // The progress values opened and shaken are shown before and after the handshake.
    exchange.OpenTaskPort(link.PortName, link.PortSpeed);
    host.SetProgress(opened);
    const int result = ServiceHandshake(exchange, host, n);
    host.SetProgress(shaken);
    exchange.Sleep(100);
    // Whatever the handshake left in the receive buffer is cleared, so the task's first command
    // starts from an empty buffer.
    exchange.ReceiveBuffer().Clear(3000);
    return result;
}

void ShowResultMessage(CTaskHost& host, LoggerTaskKind task, int result, const QString& text) {
    // A text that is given replaces the result's standard message. If both are empty, nothing is
    // shown.
    const QString message = text.isEmpty() ? TaskResultMessage(task, result) : text;
    if (!message.isEmpty())
        host.ShowError(QString::fromLatin1(kErrorCaption), message);
}

void ReleasePort(CCommandExchange& exchange) {
    exchange.Port().Close();
}

void EndServiceSession(CCommandExchange& exchange, CTaskHost& host, int result) {
    // Exit is sent only when the session went well. Progress goes to 100, then back to 0 after the
    // port is flushed and closed.
    if (result == kResultOk)
        exchange.SendAndWait("Exit\r", "", 20);
    host.SetProgress(100);
    exchange.Sleep(100);
    exchange.Port().Flush();
    exchange.Port().Close();
    host.SetProgress(0);
}

} // namespace detail

} // namespace corvina
