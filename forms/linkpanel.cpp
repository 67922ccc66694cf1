/*
 * Holds the link panel shared by forms 1 to 8: a table of each form's panel identifiers, filling
 * of the port combo, and the CConfigFormView base. The constructor looks up the port combo,
 * progress bar and buttons by identifier, wires them up, then moves the "PC COM" group and every
 * control to its right into a side widget outside the scrolling page. BindLinkPanel appends the
 * panel's bindings after a form's own. OnInitialUpdate fills the port list before the form's own
 * lists. ShowBusy switches Send to Stop while a task runs, and OnSend then stops the task instead
 * of starting one.
 */
#include "linkpanel.h"

#include "controls.h"
#include "formhost.h"
#include "formtable.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <array>

namespace corvina {

namespace {
// "Set Default Config" on the system form.
constexpr int kSetDefaultConfigId = 1582;
} // namespace

// Entries follow the LinkPanelIds order (setTime, deviceLabel, device, progress, send, retrieve);
// form n uses entry n - 1.
const LinkPanelIds* LinkPanelOf(int formNumber) {
    static const std::array<LinkPanelIds, 8> ids{{
        {1107, 1595, 1108, 1504, 1505, 1506},
        {1107, 1596, 1108, 1507, 1508, 1509},
        {1107, 1597, 1108, 1522, 1523, 1524},
        {1107, 1594, 1110, 1513, 1514, 1515},
        {1111, 1598, 1115, 1519, 1520, 1521},
        {1171, 1601, 1210, 1510, 1511, 1512},
        {1107, 1599, 1108, 1501, 1502, 1503},
        {1107, 1600, 1108, 1516, 1517, 1518},
    }};
    if (formNumber < 1 || formNumber > 8)
        return nullptr;
    return &ids[formNumber - 1];
}

void FillPortCombo(QComboBox* combo, const LoggerConfig& cfg, const CFormHost* host) {
    ComboResetContent(combo);
    for (int n = 0; n < kPortTable; ++n) {
        // Only entries equal to 1 are listed; index n gives "COM<n>".
        if (cfg.PortPresence[n] != 1)
            continue;
        const int index = ComboAddString(combo, QStringLiteral("COM%1").arg(n));
        if (host)
            combo->setItemData(index, host->PortDescription(n), Qt::ToolTipRole);
    }
    if (cfg.Link.PortName.isEmpty()) {
        if (combo->count() > 0)
            combo->setCurrentIndex(0);
    } else {
        combo->setEditText(cfg.Link.PortName);
    }
}

// An unknown form number gives template 0 and all-zero panel identifiers.
CConfigFormView::CConfigFormView(int formNumber, CFormHost* host, QWidget* parent)
    : CView(FindForm(formNumber) ? FindForm(formNumber)->templateId : 0, host, parent),
      m_link(LinkPanelOf(formNumber) ? *LinkPanelOf(formNumber) : LinkPanelIds{}) {
    m_wndPortCombo = Item<QComboBox>(IDC_PORT);
    m_wndProgress = Item<QProgressBar>(m_link.progress);
    if (m_wndPortCombo)
        connect(m_wndPortCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
            m_wndPortCombo->setToolTip(m_wndPortCombo->itemData(index, Qt::ToolTipRole).toString());
        });
    if (auto* send = Item<QPushButton>(m_link.send))
        connect(send, &QPushButton::clicked, this, [this] { OnSend(); });
    if (auto* retrieve = Item<QPushButton>(m_link.retrieve))
        connect(retrieve, &QPushButton::clicked, this, [this] { OnRetrieve(); });
    DockLinkPanel();
}

void CConfigFormView::DockLinkPanel() {
    QGroupBox* group = nullptr;
    // If several direct children are titled "PC COM", the last one wins.
    for (auto* g : Page()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (g->title() == u"PC COM")
            group = g;
    if (!group)
        return;
    const int left = group->x();
    const QSize page = TemplatePageSize();
    m_linkSide = new QWidget(this);
    m_linkSide->setObjectName(QStringLiteral("linkPanel"));
    m_linkSide->setFont(Page()->font());
    m_linkSide->resize(page.width() - left, page.height());
    // Every direct child starting at or right of the group moves. With the group at x = 400, a
    // button at (420, 30) lands at (20, 30) in the side widget.
    for (QWidget* w : Page()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->x() < left)
            continue;
        // A new parent hides a control: it keeps what the template gave it.
        const bool hidden = w->isHidden();
        const QRect place = w->geometry().translated(-left, 0);
        w->setParent(m_linkSide);
        w->setGeometry(place);
        w->setVisible(!hidden);
    }
    // Reserves the side widget's width at the right of the viewport, so the page scrolls only the
    // form's part.
    setViewportMargins(0, 0, m_linkSide->width(), 0);
    SetTemplatePageSize(QSize(left, page.height()));
}

void CConfigFormView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    // Keeps the panel pinned to the right edge at full height.
    if (m_linkSide)
        m_linkSide->setGeometry(width() - m_linkSide->width(), 0, m_linkSide->width(), height());
}

void CConfigFormView::BindLinkPanel() {
    m_bindings.Text(IDC_PORT, [](LoggerConfig& c) -> QString& { return c.Link.PortName; });
    m_bindings.Text(IDC_SPEED, [](LoggerConfig& c) -> QString& { return c.Link.PortSpeed; });
    m_bindings.Check(m_link.setTime, [](LoggerConfig& c) -> Flag& { return c.Link.SetSystemTime; });
    m_bindings.Text(m_link.device, [](LoggerConfig& c) -> QString& { return c.System.DeviceModel; });
    m_bindings.Control(IDC_PORT);
    m_bindings.Control(m_link.progress);
}

void CConfigFormView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    if (m_wndPortCombo)
        FillPortCombo(m_wndPortCombo, Config(), Host());
    FillLists();
}

void CConfigFormView::RefreshPortList() {
    if (!m_wndPortCombo)
        return;
    const QString shown = m_wndPortCombo->currentText();
    FillPortCombo(m_wndPortCombo, Config(), Host());
    if (!shown.isEmpty())
        m_wndPortCombo->setEditText(shown);
}

void CConfigFormView::ShowBusy(bool busy, const QString& text) {
    auto* send = Item<QPushButton>(m_link.send);
    // Saves the caption only when going from idle to busy, so a second busy call does not save
    // "Stop".
    if (busy && !m_bBusy && send)
        m_strSendText = send->text();
    m_bBusy = busy;
    if (send)
        send->setText(busy ? QStringLiteral("Stop") : m_strSendText);
    if (auto* retrieve = Item<QPushButton>(m_link.retrieve))
        retrieve->setVisible(!busy);
    if (QWidget* reset = GetDlgItem(kSetDefaultConfigId))
        reset->setEnabled(!busy);
    // The words go under Stop, where the panel has room for two lines.
    if (!m_pBusyText && send) {
        // Created once, below Send. A button at (10, 200, 80, 24) has bottom() 223, so the label
        // sits at y 231 and is 104 wide.
        m_pBusyText = new QLabel(send->parentWidget());
        m_pBusyText->setWordWrap(true);
        m_pBusyText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QRect below = send->geometry();
        m_pBusyText->setGeometry(below.left(), below.bottom() + 8, below.width() + 24, 48);
    }
    if (m_pBusyText) {
        m_pBusyText->setText(text);
        m_pBusyText->setVisible(busy);
    }
    if (m_wndProgress)
        m_wndProgress->setToolTip(text);
}

QString CConfigFormView::BusyText() const {
    return m_bBusy && m_pBusyText ? m_pBusyText->text() : QString();
}

void CConfigFormView::OnSend() {
    // While busy the button reads Stop and stops the task.
    if (m_bBusy) {
        if (Host())
            Host()->StopTask();
        return;
    }
    // A refused value stops here and no task starts.
    if (!UpdateData(true))
        return;
    if (Host())
        Host()->StartSendTask();
}

void CConfigFormView::OnRetrieve() {
    // No busy check here, because Retrieve is hidden while busy.
    if (!UpdateData(true))
        return;
    if (Host())
        Host()->StartRetrieveTask();
}

} // namespace corvina
