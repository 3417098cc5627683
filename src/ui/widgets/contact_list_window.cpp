/*
 * Runs the add, edit and deactivate cycle shared by contact screens, leaving reads and writes to
 * virtual methods. Each action checks the permission, shows an editor where one is needed, writes
 * through save() and refills the table with load(). Cancelling an add skips the refill; an edit
 * refills whatever the outcome.
 */
#include "ui/widgets/contact_list_window.h"

#include "ui/widgets/action.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{

bool lacks_name(const QVariantMap &data)
{
    return data.value(u"name"_s).toString().isEmpty();
}

} // namespace

// The contexts are members because guarded() keeps just the pointer to the text, which must live
// as long as the buttons can be clicked. load() is not called here: it needs fill(), which is pure
// virtual until the derived class is constructed.
ContactListWindow::ContactListWindow(const User &user, const ContactScreen &screen, QWidget *parent)
    : QWidget(parent), user_(user),
      screen_(screen), contexts_{(u"add "_s + screen.noun.toLower()).toUtf8(),
                                 (u"edit "_s + screen.noun.toLower()).toUtf8(),
                                 (u"deactivate "_s + screen.noun.toLower()).toUtf8()}
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(screen_.title);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto *row = new QHBoxLayout;
    buttons_ = row;
    add_action_button(u"Add "_s + screen_.noun, contexts_[0].constData(), [this] { add_record(); });
    add_action_button(u"Edit Selected"_s, contexts_[1].constData(), [this] { edit_record(); });
    add_action_button(u"Deactivate Selected"_s, contexts_[2].constData(),
                      [this] { deactivate_record(); });
    row->addStretch();
    layout->addLayout(row);

    model_ = new RecordTableModel(screen_.columns, this);
    table_ = make_record_view(model_);
    stretch_columns(table_, {0});
    layout->addWidget(table_);
}

QPushButton *ContactListWindow::add_action_button(const QString &caption, const char *context,
                                                  std::function<void()> action)
{
    auto *button = new QPushButton(caption);
    connect(button, &QPushButton::clicked, this, guarded(context, std::move(action)));
    // Before the stretch once the row is built.
    const int stretch = buttons_->count() - 1;
    // While the constructor adds its three buttons there is no stretch, so they are appended.
    // Afterwards the stretch is at index 3, and a fourth button goes in there and pushes it to 4.
    if (stretch >= 0 && buttons_->itemAt(stretch)->spacerItem())
        buttons_->insertWidget(stretch, button);
    else
        buttons_->addWidget(button);
    return button;
}

bool ContactListWindow::allowed()
{
    return permission_granted(this, user_, screen_.permission,
                              u"manage "_s + screen_.title.toLower());
}

std::optional<int64_t> ContactListWindow::selected_id() const
{
    return current_record_id(*table_);
}

void ContactListWindow::load()
{
    RecordRows rows(model_->columnCount());
    fill(rows);
    // Reached only when fill() succeeds, so a failed read leaves the old rows in the table.
    model_->set_rows(std::move(rows));
}

void ContactListWindow::save(const std::function<void()> &write)
{
    try {
        // Standard exceptions end here as a message, so the caller goes on to load() and the table
        // shows what is really stored.
        write();
    } catch (const std::exception &e) {
        prompter().critical(
            this, u"Error"_s,
            u"Could not save %1: %2"_s.arg(screen_.noun.toLower(), QString::fromUtf8(e.what())));
    }
}

void ContactListWindow::add_record()
{
    if (!allowed())
        return;
    const auto dialog = editor(std::nullopt);
    if (prompter().exec(*dialog) != QDialog::Accepted)
        return;
    const QVariantMap data = dialog->get_data();
    if (lacks_name(data)) {
        prompter().warning(this, u"Missing Data"_s, u"Name is required."_s);
        return;
    }
    save([&] { create(data); });
    load();
}

void ContactListWindow::edit_record()
{
    const auto id = selected_id();
    // The selection is tested first, so with no row chosen the click does nothing and no refusal
    // appears.
    if (!id || !allowed())
        return;
    const auto dialog = editor(id);
    // A null dialog means the record has gone since the table was filled; the load() below then
    // drops its row.
    if (dialog && prompter().exec(*dialog) == QDialog::Accepted) {
        const QVariantMap data = dialog->get_data();
        if (lacks_name(data))
            prompter().warning(this, u"Missing Data"_s, u"Name is required."_s);
        else
            save([&] { update(*id, data); });
    }
    load();
}

void ContactListWindow::deactivate_record()
{
    const auto id = selected_id();
    if (!id || !allowed())
        return;
    save([&] { deactivate(*id); });
    load();
}
