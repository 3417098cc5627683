#pragma once

#include "core/database/connection.h"
#include "core/database/session.h"

#include <string>

// Makes the database refuse some writes with `message`, as a full disk or a broken file would
// refuse them: `event` is when ("BEFORE INSERT ON payments"), `when` an optional condition over
// the row (NEW.sku = 'B'). Written as a trigger in the engine's own language, so the refusal's
// text is `message` on every engine.
inline void refuse_writes(Session &s, const std::string &name, const std::string &event,
                          const std::string &message, const std::string &when = {})
{
    if (!database_is_shared()) {
        s.exec("CREATE TRIGGER " + name + " " + event + (when.empty() ? "" : " WHEN " + when) +
               " BEGIN SELECT RAISE(ABORT, '" + message + "'); END");
        return;
    }
    s.exec("CREATE FUNCTION " + name +
           "_refuses() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
           "RAISE EXCEPTION '" +
           message + "'; END $$");
    s.exec("CREATE TRIGGER " + name + " " + event + " FOR EACH ROW" +
           (when.empty() ? "" : " WHEN (" + when + ")") + " EXECUTE FUNCTION " + name +
           "_refuses()");
}
