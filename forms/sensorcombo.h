// The SENSOR combos of the analog and digital forms: which catalogue entries a
// channel offers.
#pragma once

#include "controls.h"
#include "loggerconfig.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QString>

namespace corvina {

// Rebuilds combo's list from the catalogue entries of kind ("analog" or
// "digital") that name channel (1-20), in catalogue order. The first entry
// without a name ends the used part of the catalogue. The text the combo shows
// (loaded from the model just before) stays as it is, and a list rebuilt after
// every new or opened document holds each name once.
inline void FillSensorCombo(QComboBox* combo, const LoggerConfig& cfg, const QString& kind,
                            int channel) {
    if (!combo || channel < 1 || channel > int(SensorDef{}.Channels.size()))
        return;
    const QString shown = combo->currentText();
    ComboResetContent(combo);
    for (const SensorDef& s : cfg.Sensors) {
        if (s.Name.isEmpty())
            break;
        if (s.Kind == kind && s.Channels[size_t(channel - 1)] == 1)
            ComboAddString(combo, s.Name);
    }
    combo->setEditText(shown);
    // The drop-down list shows every name whole, however narrow the box is.
    if (QAbstractItemView* list = combo->view()) {
        const int frame = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
        list->setMinimumWidth(qMax(combo->width(), list->sizeHintForColumn(0) + frame));
    }
}

} // namespace corvina
