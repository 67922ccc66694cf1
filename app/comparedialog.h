// The differences between the configuration the forms show and the one a
// logger holds: one row per field (where, field, in this configuration, in
// the logger), the fields the logger did not report named below the table,
// a "Show secrets" check box (the SIM PIN and the passwords are shown as
// "••••" until it is checked), and two buttons: "Take the Logger's Configuration" (accepts) and
// "Close" (rejects).
#pragma once

#include "configcompare.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace corvina {

class CCompareDialog : public QDialog {
    Q_OBJECT
public:
    CCompareDialog(const ConfigComparison& comparison, QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_table; }
    QPushButton* TakeButton() const { return m_take; }
    QPushButton* CloseButton() const { return m_close; }
    QLabel* Summary() const { return m_summary; }
    QCheckBox* ShowSecretsBox() const { return m_showSecrets; }

private:
    void FillTable(bool showSecrets);

    std::vector<FieldDifference> m_differences;
    QCheckBox* m_showSecrets = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_take = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace corvina
