// The program beside a simulated logger on COM<kSimPort> in a private ports
// folder: what the Qt tests that run logger tasks from the forms share. A test
// class derives from it and calls PrepareRun from its initTestCase,
// StartProgram from init and StopProgram from cleanup.
#pragma once

#include "apptestfixture.h"
#include "loggersim.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace corvina {

class ProgramLoggerTest : public QObject {
protected:
    static constexpr int kSimPort = 7;

    // The private ports folder; closing the main window must not end the run.
    void PrepareRun() {
        QVERIFY(m_ports.isValid());
        qputenv("CORVINASETUP_PORTS", m_ports.path().toLocal8Bit());
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // The logger starts holding `logger`, then the program starts.
    bool StartProgram(const LoggerConfig& logger) {
        m_sim.SetConfig(logger);
        QString error;
        if (!m_sim.Start(kSimPort, &error)) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return false;
        }
        m_fx = std::make_unique<AppFixture>();
        return m_fx->Start();
    }
    void StopProgram() {
        m_fx.reset();
        m_sim.Stop();
    }

    QTemporaryDir m_ports;
    LoggerSim m_sim;
    std::unique_ptr<AppFixture> m_fx;
};

} // namespace corvina
