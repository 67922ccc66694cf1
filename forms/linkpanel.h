// The link panel that forms 1 to 8 share (group "PC COM"): the PC's port and
// bit rate, the set-time choice, the hidden device combo, the progress bar and
// the Send and Retrieve buttons. The same LinkSettings fields are bound on
// every form, so a choice stored on one form shows on the next form loaded.
#pragma once

#include "view.h"

class QComboBox;
class QLabel;
class QProgressBar;

namespace corvina {

// Identifiers that differ from form to form.
struct LinkPanelIds {
    int setTime;
    int deviceLabel;
    int device;
    int progress;
    int send;
    int retrieve;
};

inline constexpr int IDC_PORT = 1103;
inline constexpr int IDC_SPEED = 1105;
inline constexpr int IDC_LOGO = 1581;

// The link panel identifiers of form n (1-8), or null.
const LinkPanelIds* LinkPanelOf(int formNumber);

// Fills the port combo from PortPresence (entries 0-255, "COM<n>", kept in
// text order) and shows PortName, or the first port when PortName is "".
// With a host, each item's tip tells what stands behind the port.
void FillPortCombo(QComboBox* combo, const LoggerConfig& cfg, const CFormHost* host = nullptr);

class CConfigFormView : public CView {
    Q_OBJECT
public:
    CConfigFormView(int formNumber, CFormHost* host, QWidget* parent = nullptr);

    // Loads the controls and runs the update, then fills the port list and
    // the form's own item lists.
    void OnInitialUpdate() override;

    // Fills the port list again from PortPresence (ports came or went) and
    // keeps the port the combo shows, even one that is gone for the moment.
    void RefreshPortList();

    // Send and Retrieve: store the form, then ask for the task. A value the
    // form refuses stops them: its message is shown, the focus is in its box
    // and nothing goes to the logger.
    void OnSend();
    void OnRetrieve();

    // The link panel's own area beside the form's scrolling page: it stays in
    // view at every window size. Null on a form without the panel.
    QWidget* LinkSide() const { return m_linkSide; }
    // While a job runs: text (what it does, the elapsed time) under the
    // button, Send turned into Stop, Retrieve hidden and "Set Default Config"
    // disabled; all back as they were when busy is false.
    void ShowBusy(bool busy, const QString& text);
    bool IsBusy() const { return m_bBusy; }
    // The words shown while busy; empty when idle.
    QString BusyText() const;

    QComboBox* PortCombo() const { return m_wndPortCombo; }
    QProgressBar* Progress() const { return m_wndProgress; }
    const LinkPanelIds& LinkIds() const { return m_link; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Appends the link panel's bindings; each form calls it after its own.
    void BindLinkPanel();
    // The form's own item lists, filled after the port list.
    virtual void FillLists() {}

private:
    // Moves the "PC COM" group and the controls at its right into LinkSide,
    // at their template places, and narrows the page to the form's own part.
    void DockLinkPanel();

    LinkPanelIds m_link;
    QWidget* m_linkSide = nullptr;
    QComboBox* m_wndPortCombo = nullptr;
    QProgressBar* m_wndProgress = nullptr;
    bool m_bBusy = false;
    QLabel* m_pBusyText = nullptr;
    QString m_strSendText;
};

} // namespace corvina
