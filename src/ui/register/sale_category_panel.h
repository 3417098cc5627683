#pragma once

#include <QFrame>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QPushButton;
class QVBoxLayout;

// The sale screen's category panel: a scrolling list of category buttons over the name of the
// logged-in user. The sale screen fills the list and decides what a button does.
class SaleCategoryPanel final : public QFrame
{
    Q_OBJECT
public:
    explicit SaleCategoryPanel(const QString &user_name, QWidget *parent = nullptr);

    // Removes and deletes every button of the list.
    void clear_buttons();
    // Appends a button for a category (nullopt: "All Items"); the list ends with free space.
    QPushButton *add_button(const QString &text, std::optional<int64_t> category_id);
    // Marks the button of this category (nullopt: "All Items") active and the others not.
    void highlight(std::optional<int64_t> category_id);

    const std::vector<std::pair<QPushButton *, std::optional<int64_t>>> &category_buttons() const
    {
        return category_buttons_;
    }

private:
    QVBoxLayout *list_;
    std::vector<std::pair<QPushButton *, std::optional<int64_t>>> category_buttons_;
};
