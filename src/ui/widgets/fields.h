#pragma once

#include <QComboBox>
#include <QString>

// A drop-down as wide as `chars` average characters, whatever the length of its entries: one
// 200-character supplier name must not push a dialog's buttons off the screen. The open list
// still shows the entries whole.
inline void size_combo_to(QComboBox *combo, int chars)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(chars);
}

// A caption for a button or check box that shows the text as typed: "&" would otherwise mark a
// keyboard mnemonic (and vanish, underlining the next letter).
inline QString literal_caption(QString text) { return text.replace(u'&', QStringLiteral("&&")); }
