#include "ui/widgets/spin_box_delegate.h"

#include <QSpinBox>

SpinBoxDelegate::SpinBoxDelegate(int min, int max, QSize minimum_size, QObject *parent)
    : QStyledItemDelegate(parent), min_(min), max_(max), minimum_size_(minimum_size)
{
}

QWidget *SpinBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &) const
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(min_, max_);
    spin->setAlignment(Qt::AlignCenter);
    spin->setMinimumSize(minimum_size_);
    spin->setFrame(false);
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
        // Qt's signal is not const; the editor is this delegate's own.
        Q_EMIT const_cast<SpinBoxDelegate *>(this)->commitData(spin);
    });
    return spin;
}

void SpinBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spin = static_cast<QSpinBox *>(editor);
    const QSignalBlocker quiet(spin); // loading the value is no change to write back
    spin->setValue(index.data(Qt::EditRole).toInt());
}

void SpinBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    auto *spin = static_cast<QSpinBox *>(editor);
    spin->interpretText();
    model->setData(index, spin->value(), Qt::EditRole);
}

void SpinBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    // Never smaller than its minimum, centred on the cell when the cell is smaller.
    QRect r = option.rect;
    const QSize size = r.size().expandedTo(minimum_size_);
    r.setSize(size);
    r.moveCenter(option.rect.center());
    editor->setGeometry(r);
}
