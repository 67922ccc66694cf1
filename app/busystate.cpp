/*
 * Mirrors a running logger job in the user interface. The runner's started, step and finished
 * signals set the busy flag, job kind, port and current step. Each change, and each one-second
 * timer tick while busy, calls Show, which passes the text to every configuration form, enables or
 * disables Compare and writes the status bar. Reason explains a refusal from this state or from
 * the shared activity flags, and Stop asks the user before stopping the runner.
 */
#include "busystate.h"

#include "activity.h"
#include "linkpanel.h"
#include "mainfrm.h"
#include "messagebox.h"
#include "safetycommands.h"

#include <QAction>

namespace corvina {

namespace {

// Retrieve breaks out to the final return, which also covers any value outside the enum.
QString JobWords(JobKind kind) {
    switch (kind) {
    case JobKind::Send:
        return QStringLiteral("A send");
    case JobKind::Reset:
        return QStringLiteral("A factory reset");
    case JobKind::Compare:
        return QStringLiteral("A compare");
    case JobKind::Retrieve:
        break;
    }
    return QStringLiteral("A retrieve");
}

} // namespace

CBusyState::CBusyState(CMainFrame& frame, CJobRunner& runner)
    : QObject(&frame), m_frame(frame), m_runner(runner) {
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] { Show(); });
    // The clock restarts on each start, so Text counts from zero for the new job.
    connect(&m_runner, &CJobRunner::started, this, [this](JobKind kind, const QString& port) {
        m_bBusy = true;
        m_kind = kind;
        m_port = port;
        m_step = QStringLiteral("Starting on %1").arg(port);
        m_clock.start();
        m_tick.start();
        Show();
    });
    connect(&m_runner, &CJobRunner::step, this, [this](const QString& text) {
        m_step = text;
        Show();
    });
    // Connected after the frame's own handler: the status bar then keeps the
    // job's result.
    connect(&m_runner, &CJobRunner::finished, this, [this] {
        m_bBusy = false;
        m_tick.stop();
        Show();
    });
}

QString CBusyState::Text() const {
    // Before the first job the clock is invalid and the time reads 0:00. Seconds are padded to two
    // digits: 75 s gives "1:15" and 5 s gives "0:05".
    const qint64 s = m_clock.isValid() ? m_clock.elapsed() / 1000 : 0;
    return QStringLiteral("%1 - %2:%3")
        .arg(m_step)
        .arg(s / 60)
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString CBusyState::Reason() const {
    if (m_bBusy)
        return QStringLiteral("%1 is running on %2: wait for its end or press Stop.")
            .arg(JobWords(m_kind), m_port);
    const uint32_t flags = ActivityFlags.load();
    // The live view gets its own words only when it is the sole flag set; live view together with
    // another bit falls through to the generic message.
    if (flags == kActivityLive)
        return QStringLiteral("The live view is running: stop it on the LiveView form first.");
    if (flags != 0)
        return QStringLiteral("Another logger task is running: wait for its end.");
    return {};
}

void CBusyState::Stop() {
    if (!m_runner.IsRunning())
        return;
    // Asked for every job, so that a click meant for Send or Retrieve a moment
    // too late stops nothing; for a send the question says what stopping costs.
    QuestionRecord question;
    question.caption = AppName();
    switch (m_runner.Kind()) {
    case JobKind::Send:
        question.text = QStringLiteral(
            "Stop sending?\n\nA send stopped half-way leaves the logger partly configured: send "
            "the configuration again before the logger is used.");
        question.icon = QMessageBox::Warning;
        break;
    case JobKind::Reset:
        question.text = QStringLiteral(
            "Stop the factory reset?\n\nWhether the logger was reset is then unknown: retrieve "
            "its configuration to find out.");
        question.icon = QMessageBox::Warning;
        break;
    case JobKind::Retrieve:
    case JobKind::Compare:
        question.text = QStringLiteral(
            "Stop reading the logger's configuration?\n\nThe forms keep what they show.");
        break;
    }
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    if (AskQuestion(&m_frame, question) != QMessageBox::Yes)
        return;
    m_runner.Stop(true);
}

void CBusyState::Show() {
    // When idle the text is empty, so the forms clear their panels, and the status bar is left
    // alone so the job's result stays there.
    const QString text = m_bBusy ? Text() : QString();
    for (CConfigFormView* form : m_frame.findChildren<CConfigFormView*>())
        form->ShowBusy(m_bBusy, text);
    if (QAction* compare = m_frame.CommandAction(ID_LOGGER_COMPARE))
        compare->setEnabled(!m_bBusy);
    if (m_bBusy)
        m_frame.SetMessageText(text);
}

} // namespace corvina
