// The program beside a simulated logger on COM<kSimPort> in a private ports
// folder: what the Qt tests that run logger tasks from the forms share. A test
// class derives from it and calls PrepareRun from its initTestCase,
// StartProgram (or StartProgramOnTheLogger) from init and StopProgram from
// cleanup.
//
// The logger is served in memory, where the protocol's waits pass at once on
// a virtual clock that the program's worker thread and the logger share, for
// every test function except those the test class names: a test that must
// see a job while it runs, pull the cable from under it or reach the logger
// from another process gets a pseudo-terminal at the real pace.
#pragma once

#include "apptestfixture.h"
#include "linkpanel.h"
#include "loggersim.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <vector>

namespace corvina {

class ProgramLoggerTest : public QObject {
protected:
    static constexpr int kSimPort = 7;

    // onTheLine: the test functions (their names) that run on a
    // pseudo-terminal; every: the line for all the others.
    explicit ProgramLoggerTest(std::initializer_list<const char*> onTheLine = {},
                               SimLine every = SimLine::InMemory)
        : m_onTheLine(onTheLine), m_every(every) {}

    // The private ports folder; closing the main window must not end the run.
    void PrepareRun() {
        QVERIFY(m_ports.isValid());
        qputenv("CORVINASETUP_PORTS", m_ports.path().toLocal8Bit());
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // The logger starts holding `logger`, then the program starts.
    bool StartProgram(const LoggerConfig& logger) {
        m_sim = std::make_unique<LoggerSim>(LineForThisTest());
        m_sim->SetConfig(logger);
        QString error;
        if (!m_sim->Start(kSimPort, &error)) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return false;
        }
        m_fx = std::make_unique<AppFixture>();
        return m_fx->Start();
    }
    // StartProgram, then the visible form's port is the logger's.
    bool StartProgramOnTheLogger(const LoggerConfig& logger) {
        if (!StartProgram(logger))
            return false;
        auto* form = static_cast<CConfigFormView*>(m_fx->Frame()->GetActiveView());
        form->Item<QComboBox>(IDC_PORT)->setEditText(QStringLiteral("COM%1").arg(kSimPort));
        return true;
    }
    // The PC's calendar time as the logger and the port see it: the virtual
    // clock's in memory.
    qint64 ProtocolEpochMs() const {
        return m_sim->VirtualClock() ? m_sim->VirtualClock()->EpochMs()
                                     : QDateTime::currentMSecsSinceEpoch();
    }
    void StopProgram() {
        m_fx.reset();
        if (m_sim)
            m_sim->Stop();
    }

    QTemporaryDir m_ports;
    std::unique_ptr<LoggerSim> m_sim;
    std::unique_ptr<AppFixture> m_fx;

private:
    SimLine LineForThisTest() const {
        const QByteArray name = QTest::currentTestFunction();
        for (const char* function : m_onTheLine) {
            if (name == function)
                return SimLine::PseudoTerminal;
        }
        return m_every;
    }

    std::vector<const char*> m_onTheLine;
    SimLine m_every;
};

} // namespace corvina
