#include "livecommand.h"

#include "cliarguments.h"
#include "exitcodes.h"

#include "activity.h"
#include "csvwriter.h"
#include "jsonoutput.h"
#include "livemessages.h"
#include "livemismatch.h"
#include "liverecorder.h"
#include "livetask.h"
#include "tessarsetupdoc.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace corvina {
namespace {

// The write end of the pipe that wakes the stop watcher; the signal handler
// only writes one byte to it.
int g_wakeFd = -1;

extern "C" void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 's';
    [[maybe_unused]] const ssize_t n = write(g_wakeFd, &byte, 1);
    errno = saved;
}

// Asks the live task to stop at SIGINT or SIGTERM or after its time; the
// signals are taken on this thread only, so the task's reads never see them.
class CStopWatcher {
public:
    CStopWatcher(CLiveStop& stop, int seconds) : m_stop(stop) {
        if (pipe2(m_fds, O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
        g_wakeFd = m_fds[1];
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        // Blocked on the calling thread before the watcher starts; the watcher
        // unblocks them for itself.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        m_thread = std::thread([this, seconds, stopSignals] {
            pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
            Watch(seconds);
        });
    }

    ~CStopWatcher() {
        OnStopSignal(0); // wakes the watcher when the task ended on its own
        m_thread.join();
        g_wakeFd = -1;
        close(m_fds[0]);
        close(m_fds[1]);
    }

private:
    void Watch(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // poll() waits at most an int of milliseconds (24.8 days): a longer
        // run waits in steps up to its deadline.
        constexpr qint64 kLongestWaitMs = 3600 * 1000;
        for (;;) {
            int timeout = -1;
            if (seconds > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    break;
                timeout = static_cast<int>(qMin<qint64>(left.count(), kLongestWaitMs));
            }
            pollfd fd{m_fds[0], POLLIN, 0};
            const int rc = poll(&fd, 1, timeout);
            if (rc < 0 && errno == EINTR)
                continue; // the handler has written its byte: poll again sees it
            if (rc == 0)
                continue; // a step of the wait is over: the deadline decides
            break;        // a byte, or no pipe at all
        }
        m_stop.Request();
    }

    CLiveStop& m_stop;
    int m_fds[2] = {-1, -1};
    std::thread m_thread;
};

// Prints the rows on standard output and records them; runs on the task's
// own thread, which is the command's main thread.
class CConsoleLiveHost : public CLiveTaskHost {
public:
    CConsoleLiveHost(CLiveStop& stop, CLiveRecorder* recorder, int dataColumns)
        : m_stop(stop), m_pRecorder(recorder), m_check(dataColumns) {}

    // With --json: one object per row instead of the header and the lines,
    // keyed by the captions (made unique) with "received", the PC's time of
    // reception; values beyond the captions go to "extra".
    void PrintJsonRows(const QStringList& captions) {
        m_jsonKeys = UniqueJsonKeys(captions, {QStringLiteral("schema"), QStringLiteral("received"),
                                               QStringLiteral("extra")});
        m_bJson = true;
    }

    bool PrintRow(const LiveRow& row) {
        const QStringList cells = QStringList{row.Date, row.Time} + row.Values;
        if (!m_bJson)
            return PrintLine(cells);
        QJsonObject object = JsonDocument();
        object.insert(QStringLiteral("received"),
                      CLiveRecorder::ReceivedText(
                          row.Received.isValid() ? row.Received : QDateTime::currentDateTime()));
        QJsonArray extra;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i < m_jsonKeys.size())
                object.insert(m_jsonKeys[i], cells[i]);
            else
                extra.append(cells[i]);
        }
        if (!extra.isEmpty())
            object.insert(QStringLiteral("extra"), extra);
        if (!PrintJsonLine(object)) {
            m_stop.Request();
            return false;
        }
        return true;
    }

    bool PrintLine(const QStringList& cells) {
        const QByteArray line = m_writer.Utf8Line(cells);
        if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) != size_t(line.size()) ||
            std::fflush(stdout) != 0) {
            // Nobody reads any more (the pipe's reader ended): nothing left to do.
            m_stop.Request();
            return false;
        }
        return true;
    }

    void Received(LiveBatch batch) override {
        for (const LiveRow& row : batch.Rows) {
            if (const auto notice = m_check.Check(row))
                Say(*notice);
            if (!PrintRow(row))
                break;
        }
        if (m_pRecorder && m_pRecorder->IsRecording() && !m_pRecorder->Write(batch.Rows))
            Say(QString::fromLatin1(kLiveRecordFailed)
                    .arg(m_pRecorder->Name(), m_pRecorder->ErrorText()));
    }

    void Failed(const QString& caption, const QString& text) override {
        Say(caption + QStringLiteral(": ") + text);
    }

private:
    CLiveStop& m_stop;
    CLiveRecorder* m_pRecorder;
    CLiveRowCheck m_check;
    CCsvWriter m_writer = CCsvWriter::TabSeparated();
    bool m_bJson = false;
    QStringList m_jsonKeys;
};

} // namespace

const CommandSpec kLiveCommand = {
    "live", "--port COMn [--speed BPS] [--config FILE] [--seconds N] [--csv FILE]\n [--json]",
    "print the rows the logger writes, tab-separated under a header of\n"
    "Date, Time and the columns of FILE's outputs; --csv FILE also\n"
    "records them; ends after N seconds (at most 31622400, a year)\n"
    "or at Ctrl+C with 0; --json prints one JSON object per row instead\n"};

int Live(const QStringList& args) {
    CCommandLine line(kLiveCommand);
    line.AddLinkOptions(CCommandLine::kSpeed);
    line.AddValue(QStringLiteral("config"), QStringLiteral("FILE"),
                  QStringLiteral("the configuration whose outputs name the columns (a new "
                                 "configuration's without it)"));
    line.AddValue(QStringLiteral("seconds"), QStringLiteral("N"),
                  QStringLiteral("end after N seconds, 1 to 31622400 (a year); else at Ctrl+C"));
    line.AddValue(QStringLiteral("csv"), QStringLiteral("FILE"),
                  QStringLiteral("also record the rows in FILE as the live form does"));
    line.AddFlag(QStringLiteral("json"),
                 QStringLiteral("print one JSON object per row instead of the lines"));
    // The live view reads no configuration: nothing to record, and nothing to
    // leave alone either.
    line.AddFlag(QStringLiteral("no-history"), {}, true);
    if (const auto done = line.Parse(args))
        return *done;
    if (!line.Positional().isEmpty())
        return line.UsageError(
            QStringLiteral("live does not take %1").arg(line.Positional().first()));
    int seconds = 0;
    if (line.IsSet(QStringLiteral("seconds"))) {
        bool ok = false;
        const qlonglong n = line.Value(QStringLiteral("seconds")).toLongLong(&ok);
        if (!ok || n < 1 || n > kMaxLiveSeconds)
            return line.UsageError(
                QStringLiteral("--seconds needs a whole number from 1 to %1").arg(kMaxLiveSeconds));
        seconds = int(n);
    }
    QString problem;
    const std::optional<LinkArguments> link = line.Link(&problem);
    if (!link)
        return line.UsageError(problem);
    const QString config = line.Value(QStringLiteral("config"));
    const QString csv = line.Value(QStringLiteral("csv"));
    const bool json = line.IsSet(QStringLiteral("json"));

    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    doc.OnNewDocument();
    if (!config.isEmpty()) {
        QString error;
        if (!doc.OnOpenDocument(config, &error)) {
            Say(error);
            return kExitNoInput;
        }
    }
    cfg.Link.PortName = link->port;
    cfg.Link.PortSpeed = link->speed;
    const LiveTaskSetup setup = LiveTaskSetupFrom(cfg);
    const QStringList captions =
        QStringList{QStringLiteral("Date"), QStringLiteral("Time")} + setup.Columns;

    CLiveRecorder recorder;
    if (!csv.isEmpty() && !recorder.Start(csv, captions)) {
        Say(QString::fromLatin1(kLiveRecordNotStarted).arg(csv, recorder.ErrorText()));
        return kExitCantCreate;
    }

    // A reader that goes away (`| head`) ends the command through a failed
    // write, not through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    CLiveStop stop;
    CConsoleLiveHost host(stop, csv.isEmpty() ? nullptr : &recorder,
                          static_cast<int>(setup.Columns.size()));
    if (json)
        host.PrintJsonRows(captions);
    else if (!host.PrintLine(captions))
        return kExitOk;
    int result = kExitOk;
    {
        CStopWatcher watcher(stop, seconds);
        uint32_t idle = 0;
        ActivityFlags.compare_exchange_strong(idle, kActivityLive);
        result = LiveViewThread(setup, host, stop);
        ActivityFlags.fetch_and(~uint32_t(kActivityLive));
    }
    recorder.Stop();
    return result;
}

} // namespace corvina
