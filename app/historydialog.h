// Logger > History...: the station history of every logger.
//
// Left, the loggers (serial number, Name, last change, by whom); right, the
// chosen logger's versions, newest first, with the logger's clock as each
// read measured it; the logger's drift in seconds per day since the clock
// was last set, and between two chosen versions, shows below. Below, the fields that differ
// between the two chosen versions, or between one chosen version and the
// configuration the forms hold ("Compare with the Forms"), as the compare
// dialog names them, the PIN and passwords masked. "Open This Version"
// and "Send This Version" hand the chosen version's file to the program;
// "Synchronise" brings the history in step with its remote.
#pragma once

#include "historyclock.h"
#include "loggerconfig.h"
#include "stationhistory.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvina {

class CHistoryDialog : public QDialog {
    Q_OBJECT
public:
    // forms: the configuration the forms hold, for comparing with it.
    CHistoryDialog(const QString& root, const LoggerConfig& forms, QWidget* parent = nullptr);
    ~CHistoryDialog() override;

    QTableWidget* Loggers() const { return m_loggers; }
    QTableWidget* Versions() const { return m_versions; }
    QTableWidget* Differences() const { return m_differences; }
    QLabel* State() const { return m_state; }
    QPushButton* Button(const QString& text) const;

    // Fills the lists again from the repository.
    void Reload();

Q_SIGNALS:
    // The chosen version's file, and what to call it ("12340612 of 3 May 2024").
    void openVersion(const QByteArray& script, const QString& label);
    void sendVersion(const QByteArray& script, const QString& label);
    // A sync ended; the lists show its result.
    void synchronised(bool ok);

private:
    void ShowVersions();
    void ShowDifferences();
    void CompareWithForms();
    void Synchronise();
    std::optional<QByteArray> ChosenFile(QString* label) const;
    QString ChosenLogger() const;
    QStringList ChosenVersions() const; // commit ids, newest first
    QString DriftOfChosenVersions() const;

    std::unique_ptr<CStationHistory> m_history;
    LoggerConfig m_forms;
    // The chosen logger's versions as listed, and their clocks.
    std::vector<HistoryVersion> m_shown;
    std::vector<VersionClock> m_clocks;
    QTableWidget* m_loggers;
    QTableWidget* m_versions;
    QTableWidget* m_differences;
    QLabel* m_state;
};

} // namespace corvina
