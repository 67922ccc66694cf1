/*
 * Turns JSON dialog templates kept in the program's resources into DialogTemplate values and
 * builds Qt widgets from them. LoadDialogTemplate finds a template by name, parses it once through
 * ParseDialogTemplate, and keeps the result in a process-wide cache guarded by a mutex.
 * ParseDialogTemplate reads the header fields and hands the control rows to ReadControls, which
 * uses ReadRect for each rectangle. CreateTemplateControls sizes every row with a DialogUnits
 * built from the parent's font, so that font must be set first, and passes each row to
 * CreateTemplateControl.
 */
#include "dialogtemplate.h"

#include "combochoice.h"
#include "controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>
#include <QtDebug>

#include <mutex>

namespace corvina {

namespace {

// Accepts only an array of exactly four numbers (x, y, width, height in dialog units) and leaves
// out untouched on any other input.
bool ReadRect(const QJsonValue& v, QRect* out) {
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return false;
    for (const auto& n : a)
        if (!n.isDouble())
            return false;
    *out = QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
    return true;
}

// Each row has six columns: identifier, kind, space-separated styles, rectangle, caption, items.
// Rows are appended to out, so rows read by an earlier call stay in front. Partly read rows remain
// in out on failure. For example, ["$port", "combo", "droplist sort", [10,20,60,80], "",
// ["a","b"]] looks up "port" in idMap.
bool ReadControls(const QJsonArray& rows, const QJsonObject& idMap,
                  std::vector<ControlTemplate>* out, QString* error) {
    // One-based, matching the row numbers in the error messages.
    int rowNo = 0;
    for (const auto& rv : rows) {
        ++rowNo;
        const QJsonArray r = rv.toArray();
        if (r.size() != 6) {
            *error = QStringLiteral("row %1: six columns expected").arg(rowNo);
            return false;
        }
        ControlTemplate c;
        if (r[0].isString()) {
            const QString name = r[0].toString();
            // A string identifier must be "$" plus a key of idMap whose value is a number; a bare
            // name or an unknown key fails.
            if (!name.startsWith(u'$') || !idMap.value(name.mid(1)).isDouble()) {
                *error = QStringLiteral("row %1: unknown identifier %2").arg(rowNo).arg(name);
                return false;
            }
            c.id = idMap.value(name.mid(1)).toInt();
        } else if (r[0].isDouble()) {
            c.id = r[0].toInt();
        } else {
            *error = QStringLiteral("row %1: bad identifier").arg(rowNo);
            return false;
        }
        c.kind = r[1].toString();
        // Repeated blanks give no empty style entries.
        c.style = r[2].toString().split(u' ', Qt::SkipEmptyParts);
        if (c.kind.isEmpty() || !ReadRect(r[3], &c.rect)) {
            *error = QStringLiteral("row %1: bad kind or rectangle").arg(rowNo);
            return false;
        }
        c.caption = r[4].toString();
        // Non-string items become empty strings.
        for (const auto& item : r[5].toArray())
            c.items << item.toString();
        out->push_back(std::move(c));
    }
    return true;
}

} // namespace

// Returns nullopt with a message in *error (when error is not null) if the text is not a JSON
// object, a shared part is missing, or any control row is bad.
std::optional<DialogTemplate> ParseDialogTemplate(const QByteArray& json, QString* error) {
    QString dummy;
    QString& err = error ? *error : dummy;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (!doc.isObject()) {
        err = pe.errorString();
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    DialogTemplate t;
    t.id = o.value(QStringLiteral("id")).toInt();
    const QJsonArray size = o.value(QStringLiteral("size")).toArray();
    // Without exactly two entries the size is an invalid QSize.
    t.size = size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
    t.caption = o.value(QStringLiteral("caption")).toString();
    const QJsonArray font = o.value(QStringLiteral("font")).toArray();
    if (font.size() == 2) {
        t.fontFamily = font[0].toString();
        // Falls back to 8 points when the second entry is not a number.
        t.fontPointSize = font[1].toInt(8);
    }
    // The "linkpanel" object maps the "$name" identifiers of this template and of its shared part.
    const QJsonObject idMap = o.value(QStringLiteral("linkpanel")).toObject();
    const QString include = o.value(QStringLiteral("include")).toString();
    // The shared part's controls are read first and come before the template's own. A part that is
    // not valid JSON yields an empty object and so adds no controls.
    if (!include.isEmpty()) {
        QFile f(QStringLiteral(":/templates/%1.json").arg(include));
        if (!f.open(QIODevice::ReadOnly)) {
            err = QStringLiteral("missing shared part %1").arg(include);
            return std::nullopt;
        }
        const QJsonObject part = QJsonDocument::fromJson(f.readAll()).object();
        if (!ReadControls(part.value(QStringLiteral("controls")).toArray(), idMap, &t.controls,
                          &err))
            return std::nullopt;
    }
    if (!ReadControls(o.value(QStringLiteral("controls")).toArray(), idMap, &t.controls, &err))
        return std::nullopt;
    return t;
}

// Failed loads are cached as a default DialogTemplate, so each bad name warns only once.
// References stay valid because map entries are never erased. The lock is held while reading and
// parsing.
const DialogTemplate& LoadDialogTemplate(const QString& name) {
    static std::mutex lock;
    static std::map<QString, DialogTemplate> cache;
    std::lock_guard guard(lock);
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    DialogTemplate t;
    QFile f(QStringLiteral(":/templates/%1.json").arg(name));
    if (f.open(QIODevice::ReadOnly)) {
        QString error;
        if (auto parsed = ParseDialogTemplate(f.readAll(), &error))
            t = std::move(*parsed);
        else
            qWarning("dialog template %s: %s", qPrintable(name), qPrintable(error));
    } else {
        qWarning("dialog template %s is not in the program", qPrintable(name));
    }
    return cache.emplace(name, std::move(t)).first->second;
}

const DialogTemplate& LoadDialogTemplate(int id) {
    // For example, 105 loads ":/templates/105.json".
    return LoadDialogTemplate(QString::number(id));
}

// The 52 letters span twice the average width. (width / 26 + 1) / 2 rounds that average half up: a
// span of 364 gives 364 / 26 = 14, then 15 / 2 = 7. qMax keeps both bases at least 1.
DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = fm.horizontalAdvance(alphabet);
    m_baseX = qMax(1, (width / 26 + 1) / 2);
    m_baseY = qMax(1, fm.height());
}

// A horizontal dialog unit is a quarter of the base width, rounded. With base 7, X(100) = (700 +
// 2) / 4 = 175.
int DialogUnits::X(int du) const {
    return (du * m_baseX + 2) / 4;
}
// A vertical unit is an eighth of the font height, rounded. With height 16, Y(8) = (128 + 4) / 8 =
// 16.
int DialogUnits::Y(int du) const {
    return (du * m_baseY + 4) / 8;
}

// Position and size are scaled separately, so the right edge is X(x) + X(width), which can differ
// by a pixel from X(x + width).
QRect DialogUnits::Rect(const QRect& du) const {
    return QRect(X(du.x()), Y(du.y()), X(du.width()), Y(du.height()));
}

QSize DialogUnits::Size(const QSize& du) const {
    return QSize(X(du.width()), Y(du.height()));
}

QFont DialogFont(const DialogTemplate& tmpl) {
    // The template's face is a Windows alias; the layout was made for its
    // narrow faces, so the first narrow face the platform has stands in for it.
    static const QString family = [] {
        const QStringList candidates{QStringLiteral("MS Shell Dlg"),
                                     QStringLiteral("Tahoma"),
                                     QStringLiteral("Microsoft Sans Serif"),
                                     QStringLiteral("Liberation Sans"),
                                     QStringLiteral("Arial"),
                                     QStringLiteral("DejaVu Sans Condensed")};
        for (const auto& name : candidates)
            if (QFontDatabase::hasFamily(name))
                return name;
        return QApplication::font().family();
    }();
    QFont font(family);
    font.setPointSize(tmpl.fontPointSize > 0 ? tmpl.fontPointSize : 8);
    return font;
}

QString BitmapResourcePath(const QString& caption) {
    // Only captions of the form "#name" name a bitmap, so "#12" gives ":/bitmaps/12.png". Any
    // other caption gives an empty path and a null pixmap.
    if (!caption.startsWith(u'#'))
        return {};
    return QStringLiteral(":/bitmaps/%1.png").arg(caption.mid(1));
}

QWidget* CreateTemplateControl(const ControlTemplate& c, const DialogUnits& du, QWidget* parent) {
    QWidget* w = nullptr;
    QRect r = du.Rect(c.rect);
    if (c.kind == u"group") {
        auto* g = new QGroupBox(c.caption, parent);
        w = g;
    } else if (c.kind == u"static") {
        auto* l = new QLabel(c.caption, parent);
        if (c.HasStyle(QStringLiteral("right")))
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else if (c.HasStyle(QStringLiteral("center")))
            l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The rectangle was measured for another face: never cut the text.
        r.setHeight(qMax(r.height(), l->sizeHint().height()));
        // Widening keeps the left edge, which would shift right or centred text, so only
        // left-aligned labels grow in width.
        if (l->alignment() & Qt::AlignLeft)
            r.setWidth(qMax(r.width(), l->sizeHint().width()));
        w = l;
    } else if (c.kind == u"edit") {
        auto* e = new QLineEdit(parent);
        e->setReadOnly(c.HasStyle(QStringLiteral("readonly")));
        e->setText(c.caption);
        w = e;
    } else if (c.kind == u"combo") {
        auto* cb = new QComboBox(parent);
        // "dropdown" has an edit part, "droplist" is a pure list.
        cb->setEditable(!c.HasStyle(QStringLiteral("droplist")));
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->setProperty(kSortedProperty, c.HasStyle(QStringLiteral("sort")));
        cb->setMaxVisibleItems(10);
        for (const auto& item : c.items)
            ComboAddString(cb, item);
        // Clears the edit part so that no item text shows as if typed.
        if (cb->isEditable())
            cb->setEditText(QString());
        SetUpFormCombo(cb);
        // A combo's template height includes its drop-down list; the closed
        // box is as tall as the platform draws it.
        r.setHeight(cb->sizeHint().height());
        w = cb;
    } else if (c.kind == u"check") {
        auto* cb = new QCheckBox(c.caption, parent);
        // With no caption the rectangle may be smaller than the box itself, so it grows to the
        // size hint.
        if (c.caption.isEmpty())
            r.setSize(r.size().expandedTo(cb->sizeHint()));
        w = cb;
    } else if (c.kind == u"button") {
        auto* b = new QPushButton(c.caption, parent);
        b->setDefault(c.HasStyle(QStringLiteral("default")));
        // Without auto-default, focusing another button does not make it take Enter; only the
        // "default" style does.
        b->setAutoDefault(false);
        w = b;
    } else if (c.kind == u"progress") {
        auto* p = new QProgressBar(parent);
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        w = p;
    } else if (c.kind == u"picture" || c.kind == u"icon") {
        auto* l = new QLabel(parent);
        QPixmap pm(BitmapResourcePath(c.caption));
        if (!pm.isNull()) {
            // An icon is scaled into its rectangle, keeping its aspect ratio. A picture keeps its
            // bitmap's own size. With no bitmap, the label stays empty at the template size.
            if (c.kind == u"icon")
                pm = pm.scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            l->setPixmap(pm);
            // A picture control takes the size of its bitmap.
            r.setSize(pm.size());
        }
        w = l;
    } else if (c.kind == u"listview") {
        // "ownerdata": the form keeps the rows itself and gives the list its
        // own model, so a list that grows without end stays cheap.
        QTableView* t = c.HasStyle(QStringLiteral("ownerdata")) ? new QTableView(parent)
                                                                : new QTableWidget(parent);
        t->setShowGrid(c.HasStyle(QStringLiteral("grid")));
        t->verticalHeader()->hide();
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        w = t;
    } else {
        qWarning("dialog template: unknown control kind %s", qPrintable(c.kind));
        // An empty placeholder, so the caller always gets a widget to place.
        w = new QWidget(parent);
    }
    w->setGeometry(r);
    // A negative identifier leaves the object name empty.
    if (c.id >= 0)
        w->setObjectName(QString::number(c.id));
    if (c.HasStyle(QStringLiteral("disabled")))
        w->setEnabled(false);
    // Visibility is set in both cases because a child added to an already shown parent stays
    // hidden until shown.
    if (c.HasStyle(QStringLiteral("hidden")))
        w->setVisible(false);
    else
        w->setVisible(true);
    return w;
}

void CreateTemplateControls(const DialogTemplate& tmpl, QWidget* parent,
                            std::map<int, QWidget*>* byId) {
    const DialogUnits du(parent->font());
    std::vector<QWidget*> groups;
    for (const auto& c : tmpl.controls) {
        QWidget* w = CreateTemplateControl(c, du, parent);
        // Collected so they can be lowered after every control exists. Lowering earlier would
        // leave later siblings below them.
        if (c.kind == u"group")
            groups.push_back(w);
        if (c.id >= 0 && byId)
            byId->emplace(c.id, w); // the first control of an identifier wins
    }
    // Group boxes frame the controls drawn over them.
    for (auto* g : groups)
        g->lower();
}

} // namespace corvina
