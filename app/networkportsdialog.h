// Logger > Network Ports...: adds, edits and removes the ports-folder
// entries that make a COM port a serial device server on the network.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace corvina {

// The menu command of the dialog (resources/shell.json).
inline constexpr int ID_LOGGER_NETWORK_PORTS = 32821;

class CNetworkPortsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CNetworkPortsDialog(QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_table; }
    QSpinBox* PortBox() const { return m_port; }
    QLineEdit* UrlEdit() const { return m_url; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* RemoveButton() const { return m_remove; }
    // The last refusal ("'x' names no host and port..."); empty after success.
    QLabel* Problem() const { return m_problem; }

    // Writes the entry the editors hold; false with the reason shown.
    bool SaveEntry();
    // Removes the entry of the selected row; false with the reason shown.
    bool RemoveSelected();

Q_SIGNALS:
    // An entry was written or removed.
    void portsChanged();

private:
    void Reload();
    void TakeSelected();

    QTableWidget* m_table = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_url = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_problem = nullptr;
};

} // namespace corvina
