#pragma once

#include <QStyledItemDelegate>

// Edits a whole-number cell with a spin box, created only while the cell is being edited (a
// list of 100,000 rows holds no widget per row). Every change is written to the model at once,
// so an action run while the editor is still open sees the number shown.
class SpinBoxDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    SpinBoxDelegate(int min, int max, QSize minimum_size, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    int min_;
    int max_;
    QSize minimum_size_;
};
