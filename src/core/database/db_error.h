#pragma once

#include <stdexcept>
#include <string>

// A database call that failed. what() is the database's own text ("UNIQUE constraint failed:
// products.sku"), the {error} of the messages that report it.
class DbError final : public std::runtime_error
{
public:
    DbError(const std::string &message, int code, int extended_code);

    // A constraint refused the write (unique, not null, check, foreign key).
    bool is_constraint() const;
    // The file or database cannot be written at all.
    bool is_read_only() const;
    // The engine's own codes, for a report.
    int code() const { return code_; }
    int extended_code() const { return extended_code_; }

private:
    int code_;
    int extended_code_;
};
