/*
 * Runs the find-speed command. FindSpeed takes the port lease for retrieve-kind work, or reports
 * the busy reason, then creates a CFindSpeedRun owned by the frame. Its worker thread probes the
 * link panel's speeds and posts the search back to the user-interface thread. There the run joins
 * its thread, returns the lease, lets Offer report or propose the bit rate, and deletes itself.
 */
#include "findspeedcommand.h"

#include "mainfrm.h"
#include "messagebox.h"
#include "portlease.h"
#include "safetycommands.h"
#include "speedfinder.h"

#include <QAction>

#include <atomic>
#include <thread>

namespace corvina {

namespace {

void Offer(CMainFrame& frame, const QString& port, const SpeedSearch& search) {
    // Nothing answered: the status bar gets only the first line and the message box the whole
    // text. That text is the search's failure or, when there is none, the list of rates tried.
    if (search.found.isEmpty()) {
        const QString text = !search.failure.isEmpty()
                                 ? search.failure
                                 : QStringLiteral("No logger answered on %1 at %2 bit/s.")
                                       .arg(port, search.tried.join(QStringLiteral(", ")));
        frame.SetMessageText(text.section(QLatin1Char('\n'), 0, 0));
        MessageBoxOk(&frame, AppName(), text, MessageIcon::Warning);
        return;
    }
    frame.SetMessageText(
        QStringLiteral("The logger on %1 answers at %2 bit/s.").arg(port, search.found));
    // Already the chosen rate: the user is only told, and nothing changes.
    if (frame.Config().Link.PortSpeed == search.found) {
        MessageBoxOk(&frame, AppName(),
                     QStringLiteral("The logger on %1 answers at %2 bit/s, the bit rate chosen.")
                         .arg(port, search.found),
                     MessageIcon::Information);
        return;
    }
    QuestionRecord question;
    question.caption = AppName();
    question.text = QStringLiteral("The logger on %1 answers at %2 bit/s.\nSelect %2 bit/s?")
                        .arg(port, search.found);
    question.icon = QMessageBox::Information;
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::Yes;
    if (AskQuestion(&frame, question) != QMessageBox::Yes)
        return;
    // Accepted: the configuration takes the rate, and the views are refreshed so the link panel
    // shows it.
    frame.Config().Link.PortSpeed = search.found;
    frame.OnRefreshViews();
}

// One search at a time, owned by the frame: going away, it stops the search
// at its next read and waits for it.
class CFindSpeedRun : public QObject {
public:
    CFindSpeedRun(CMainFrame& frame, CPortLease lease, const QString& port)
        : QObject(&frame), m_lease(std::move(lease)) {
        // The thread captures this, so the object must outlive it; the destructor joins the thread
        // before the members are destroyed.
        m_worker = std::thread([this, port, &frame] {
            CQuietTaskHost host;
            CCommandExchange exchange(theSerialPort);
            exchange.SetAbandonFlag(&m_abandon);
            const SpeedSearch search = FindLoggerSpeed(port, LinkPanelSpeeds(), host, exchange);
            if (search.result < 0)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, port, search, &frame] {
                    // Joined before deleteLater, so the destructor finds nothing to join. The
                    // lease is returned before Offer, so the port is free while Offer's message
                    // boxes are open.
                    m_worker.join();
                    m_lease.Return();
                    Offer(frame, port, search);
                    deleteLater();
                },
                Qt::QueuedConnection);
        });
    }
    ~CFindSpeedRun() override {
        // Set first so the search stops at its next read; only then is the join done.
        m_abandon = true;
        if (m_worker.joinable())
            m_worker.join();
    }

private:
    CPortLease m_lease;
    std::atomic<bool> m_abandon{false};
    std::thread m_worker;
};

void FindSpeed(CMainFrame& frame) {
    frame.StoreActiveView();
    // Take fails while another task holds the activity flags, and Reason supplies the words for
    // the status bar.
    std::optional<CPortLease> lease = CPortLease::Take(kActivityRetrieve);
    if (!lease) {
        frame.SetMessageText(frame.Busy().Reason());
        return;
    }
    const QString port = frame.Config().Link.PortName;
    frame.SetMessageText(QStringLiteral("Finding the bit rate of the logger on %1...").arg(port));
    // Owned by the frame as its QObject parent, and deleted by itself once Offer has run.
    new CFindSpeedRun(frame, std::move(*lease), port);
}

} // namespace

void ConnectFindSpeed(CMainFrame& frame) {
    if (QAction* a = frame.CommandAction(ID_LOGGER_FIND_SPEED))
        QObject::connect(a, &QAction::triggered, &frame, [&frame] { FindSpeed(frame); });
}

} // namespace corvina
