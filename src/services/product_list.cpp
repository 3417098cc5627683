#include "services/product_list.h"

#include "core/database/change_notes.h"
#include "core/database/mapper.h"
#include "core/database/raw_query.h"
#include "core/database/session.h"
#include "core/memory_pages.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace
{

// The kept list and the notes of what changed since it was read.
class KeptProductList
{
public:
    // Brought up to date first. The notes are taken and restarted outside any session, so that
    // no session's end undoes them.
    const std::vector<KeptProduct> &current()
    {
        const auto changed = changes_.take(MOST_CHANGES_MERGED);
        if (!changed) {
            changes_.restart();
            auto s = get_read_session();
            entries_ = read(s, "");
        } else if (!changed->empty()) {
            auto s = get_read_session();
            merge(s, *changed);
        }
        return entries_;
    }

private:
    // Above this many changed products the list is read whole.
    static constexpr std::size_t MOST_CHANGES_MERGED = 2000;

    static std::vector<KeptProduct> read(Session &s, const std::string &where)
    {
        const std::string sql = "SELECT id, sku, barcode, name, category_id, cost_price, "
                                "sale_price, discount_percent, stock_qty, is_active, "
                                "reorder_level FROM products" +
                                where;
        std::vector<KeptProduct> out;
        // Room for the whole list first: grown as it is read, a list of 300,000 products would
        // be moved a dozen times into ever larger fresh memory.
        if (where.empty()) {
            out.reserve(std::size_t(
                dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM products").value_or(0)));
            advise_huge_pages(out.data(), out.capacity() * sizeof(KeptProduct));
        }
        RawQuery q(s, sql.c_str());
        while (q.step()) {
            KeptProduct e;
            e.id = q.int64(0);
            e.sku = q.text(1);
            if (const auto barcode = q.bytes(2))
                e.barcode = std::string(*barcode);
            e.name = q.text(3);
            // NULL reads as 0, so only a 0 needs a second look.
            if (const int64_t category = q.int64(4); category != 0 || !q.is_null(4))
                e.category_id = category;
            // A null number reads as 0, which is how such a value is shown.
            e.cost_price = q.real(5);
            e.sale_price = q.real(6);
            e.discount_percent = q.real(7);
            e.stock_qty = q.real(8);
            e.is_active = q.int64(9) != 0;
            e.stock_known = !q.is_null(8);
            if (!q.is_null(10))
                e.reorder_level = q.real(10);
            out.push_back(std::move(e));
        }
        // In id order: a file's rows come so already, a server's as they lie.
        const auto by_id = [](const KeptProduct &a, const KeptProduct &b) { return a.id < b.id; };
        if (!std::is_sorted(out.begin(), out.end(), by_id))
            std::sort(out.begin(), out.end(), by_id);
        return out;
    }

    void merge(Session &s, const std::vector<int64_t> &changed)
    {
        const std::unordered_set<int64_t> ids(changed.begin(), changed.end());
        std::vector<KeptProduct> fresh = read(s, " WHERE id " + in_list(changed));
        std::erase_if(entries_, [&](const KeptProduct &e) { return ids.contains(e.id); });
        std::vector<KeptProduct> merged;
        merged.reserve(entries_.size() + fresh.size());
        std::merge(std::make_move_iterator(entries_.begin()),
                   std::make_move_iterator(entries_.end()),
                   std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
                   std::back_inserter(merged),
                   [](const KeptProduct &a, const KeptProduct &b) { return a.id < b.id; });
        entries_ = std::move(merged);
    }

    std::vector<KeptProduct> entries_;
    // Every column the lists show.
    ChangeNotes changes_{"product_list_changes", "products",
                         "id, sku, barcode, name, category_id, cost_price, sale_price, "
                         "discount_percent, stock_qty, is_active, reorder_level"};
};

} // namespace

const std::vector<KeptProduct> &kept_products()
{
    static KeptProductList kept;
    return kept.current();
}
