/*
 * Runs one SQL read through the engine's statement, forwarding binds, steps and column reads to
 * it; the session argument goes unused.
 */
#include "core/database/raw_query.h"

#include "core/database/engine.h"

// The session's transaction is the process connection's.
RawQuery::RawQuery(Session &, const char *sql) : impl_(db_engine().prepare(sql))
{
    // Requested before the first step, so that a large result never has to be held whole.
    impl_->read_in_batches();
}

// Defined here because unique_ptr needs the complete StatementImpl to delete it.
RawQuery::~RawQuery() = default;

void RawQuery::bind(int i, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    impl_->bind_text(i, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void RawQuery::bind(int i, int64_t value)
{
    impl_->bind_int64(i, value);
}

bool RawQuery::step()
{
    return impl_->step();
}

bool RawQuery::is_null(int column) const
{
    return impl_->is_null(column);
}

int64_t RawQuery::int64(int column) const
{
    return impl_->int64(column);
}

double RawQuery::real(int column) const
{
    return impl_->real(column);
}

std::optional<std::string_view> RawQuery::bytes(int column) const
{
    return impl_->bytes(column);
}
