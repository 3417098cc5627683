#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The rows of one table that may have changed since a kept copy of them was read, so that the
// copy is brought up to date by reading those rows alone.
//
// The process connection notes the ids of the rows its own writes insert, change (in the
// watched columns) or delete, through temporary triggers: temporary objects live and die with
// the connection and are never stored in the file, and a write that rolls back takes its notes
// with it. A write by any other connection, or the connection opened anew, shows in the file's
// data version or the connection's serial: then the copy is read whole. On a server shared by
// several tills, every till's writes are noted in the server's change log, so another till's
// change is read alone too.
class ChangeNotes final
{
public:
    // `name` names the notes (a temporary table of that name), unique per kept copy; `table`
    // the watched table (its `id` is noted); `columns` those whose change is noted, as in
    // "UPDATE OF a, b". All three are the program's own constants.
    ChangeNotes(std::string name, std::string table, std::string columns);

    // Notes from now on, and forgets what was noted: call just before the copy is read whole.
    void restart();

    // The ids noted since restart() or the last take(), forgotten once returned (none when
    // nothing changed); nullopt when the copy must be read whole: another connection wrote, the
    // connection was opened anew, restart() was never called, or more than `most` rows changed
    // (when reading them all is as quick as merging them).
    std::optional<std::vector<int64_t>> take(std::size_t most);

private:
    std::string name_, table_, columns_;
    std::string select_;             // the noted ids, distinct
    uint64_t connection_serial_ = 0; // 0: never started
    int64_t data_version_ = 0;
};

// "IN (1, 2, 3)" for these ids (the program's own integers, so written into the text).
std::string in_list(const std::vector<int64_t> &ids);
