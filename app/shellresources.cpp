/*
 * Loads the shell's resource tables once from the JSON compiled into the program and answers
 * lookups into them. LoadShellResources parses on its first call into a function-local static,
 * which every later call returns. Parse reads each section by key, and menu items, accelerators
 * and toolbar buttons as positional arrays. A missing key or short array gives empty strings and
 * zeros rather than an error.
 */
#include "shellresources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace corvina {

namespace {

ShellResources Parse(const QJsonObject& o) {
    ShellResources r;
    const QJsonObject strings = o.value(QStringLiteral("strings")).toObject();
    r.documentString = strings.value(QStringLiteral("128")).toString();
    r.appName = strings.value(QStringLiteral("57344")).toString();
    r.idleText = strings.value(QStringLiteral("57345")).toString();
    for (const auto& mv : o.value(QStringLiteral("menu")).toArray()) {
        const QJsonObject m = mv.toObject();
        MenuResource menu;
        menu.title = m.value(QStringLiteral("title")).toString();
        for (const auto& iv : m.value(QStringLiteral("items")).toArray()) {
            const QJsonArray item = iv.toArray();
            MenuItemResource it;
            // Each item is [command, text, prompt]; a missing first element reads as 0, which
            // marks a separator.
            it.command = item.at(0).toInt();
            it.text = item.at(1).toString();
            it.prompt = item.at(2).toString();
            menu.items.push_back(it);
        }
        r.menus.push_back(std::move(menu));
    }
    for (const auto& av : o.value(QStringLiteral("accelerators")).toArray()) {
        const QJsonArray a = av.toArray();
        // Each accelerator is [key, command].
        r.accelerators.push_back({a.at(0).toString(), a.at(1).toInt()});
    }
    const QJsonObject tb = o.value(QStringLiteral("toolbar")).toObject();
    const QJsonArray size = tb.value(QStringLiteral("buttonSize")).toArray();
    // A missing or non-numeric size falls back to 60 by 15.
    r.buttonSize = QSize(size.at(0).toInt(60), size.at(1).toInt(15));
    for (const auto& bv : tb.value(QStringLiteral("buttons")).toArray()) {
        const QJsonArray b = bv.toArray();
        r.toolbar.push_back({b.at(0).toInt(), b.at(1).toString()});
    }
    for (const auto& pv : o.value(QStringLiteral("statusbar")).toArray())
        r.statusPanes << pv.toString();
    const QJsonObject messages = o.value(QStringLiteral("messages")).toObject();
    for (auto it = messages.begin(); it != messages.end(); ++it)
        r.messages.insert(it.key(), it.value().toString());
    return r;
}

} // namespace

QString ShellResources::DocumentField(int n) const {
    // Fewer fields than asked gives an empty string: "a\nb" with n 3 yields "".
    return documentString.split(u'\n').value(n);
}

QString ShellResources::Message(const QString& name) const {
    return messages.value(name, name);
}

const ShellResources& LoadShellResources() {
    // Built once, even under concurrent first calls; if the file cannot open, every table stays
    // empty and Message returns names.
    static const ShellResources resources = [] {
        QFile f(QStringLiteral(":/shell.json"));
        if (!f.open(QIODevice::ReadOnly)) {
            qWarning("shell resources are not in the program");
            return ShellResources{};
        }
        return Parse(QJsonDocument::fromJson(f.readAll()).object());
    }();
    return resources;
}

} // namespace corvina
