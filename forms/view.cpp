/*
 * Builds a scrolling form from a dialog template. The constructor loads the template, or an empty
 * one when the id is zero or less, and sizes the page in dialog units of the template's font. It
 * then creates the controls and records each control's template geometry by id. FitPage runs on
 * every resize and on a new template size: it grows the page to the viewport, never below the
 * template size, and passes the surplus to OnPageGrown. UpdateData runs the bindings against the
 * host's configuration, or the global one when there is no host.
 */
#include "view.h"

#include "formhost.h"
#include "formtable.h"

#include <QFrame>
#include <QResizeEvent>
#include <QStackedWidget>

namespace corvina {

CView::CView(int templateId, CFormHost* host, QWidget* parent)
    : QScrollArea(parent), m_templateId(templateId), m_pHost(host), m_page(new QWidget) {
    // Lets an id of zero or less take the same path as a real template, with no template loaded.
    static const DialogTemplate none;
    const DialogTemplate& tmpl = templateId > 0 ? LoadDialogTemplate(templateId) : none;
    setFrameShape(QFrame::NoFrame);
    // The scroll area never sizes the page itself; FitPage does, so a small viewport scrolls
    // instead of squeezing the page.
    setWidgetResizable(false);
    m_page->setFont(DialogFont(tmpl));
    m_page->setObjectName(QStringLiteral("page%1").arg(templateId));
    // The page's font must be set first, because the dialog units are derived from it.
    const DialogUnits du(m_page->font());
    m_templateSize = du.Size(tmpl.size);
    m_page->resize(m_templateSize);
    CreateTemplateControls(tmpl, m_page, &m_controls);
    // Geometry is captured before any FitPage, so TemplateGeometry keeps returning the template's
    // own place.
    for (const auto& [id, control] : m_controls)
        m_templateGeometry.emplace(id, control->geometry());
    setWidget(m_page);
}

void CView::SetTemplatePageSize(QSize size) {
    m_templateSize = size;
    FitPage();
}

QRect CView::TemplateGeometry(int id) const {
    auto it = m_templateGeometry.find(id);
    return it == m_templateGeometry.end() ? QRect() : it->second;
}

void CView::FitPage() {
    const QSize room = viewport()->size();
    // Takes the larger size in each direction. Template 400x300 in a 500x250 viewport gives a page
    // of 500x300, so OnPageGrown receives 100x0.
    const QSize page = m_templateSize.expandedTo(room);
    if (m_page->size() != page)
        m_page->resize(page);
    // Called even when the size did not change; extra is never negative.
    OnPageGrown(page - m_templateSize);
}

void CView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    FitPage();
}

int CView::GetDlgCtrlID() const {
    const auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
    return stack && stack->currentWidget() == this ? AFX_IDW_PANE_FIRST : m_nID;
}

QWidget* CView::GetDlgItem(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CView::AddControl(int id, QWidget* control) {
    control->setParent(m_page);
    control->setObjectName(QString::number(id));
    // emplace keeps an existing entry, so a template control of the same id stays the one found,
    // although the new control still joins the page.
    m_controls.emplace(id, control);
}

LoggerConfig& CView::Config() const {
    return m_pHost ? m_pHost->Config() : theConfig;
}

bool CView::UpdateData(bool bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    return m_bindings.Run(dx, Config());
}

void CView::OnInitialUpdate() {
    // Loads the controls from the model before the update.
    UpdateData(false);
    OnUpdate();
}

void CView::OnUpdate() {
    update();
}

} // namespace corvina
