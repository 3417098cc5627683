/*
 * Loads PostgreSQL's client library at run time and fills a table of function pointers, through
 * which other code calls it. The first call of libpq() does the loading, and later calls return
 * the same table. A runtime_error on the way becomes a DbError, so callers handle a library that
 * can't be loaded like any other database failure.
 */
#include "core/database/libpq_library.h"

#include "core/database/db_error.h"
#include "core/loaded_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace
{

// SQLITE_CANTOPEN: the code of a database that cannot be reached at all.
constexpr int CANNOT_OPEN = 14;

LibpqLibrary load_library()
{
    // RTLD_NOW resolves the library's own symbols here, so a missing dependency shows at loading
    // rather than in the middle of a query; RTLD_LOCAL keeps its names from libraries loaded
    // later.
    void *handle = loaded_library::open("libpq.so.5", RTLD_NOW | RTLD_LOCAL,
                                        "Could not load PostgreSQL's client library");
    // Generic over the slot, because each pointer has its own function type, taken from libpq's
    // header.
    const auto bind = [handle](auto &slot, const char *name) {
        loaded_library::bind(handle, slot, name, "libpq");
    };
    // Starts with every pointer null. A function added to the struct needs a bind line below too,
    // or its pointer stays null.
    LibpqLibrary lib{};
    bind(lib.connectdb, "PQconnectdb");
    bind(lib.status, "PQstatus");
    bind(lib.errorMessage, "PQerrorMessage");
    bind(lib.finish, "PQfinish");
    bind(lib.reset, "PQreset");
    bind(lib.exec, "PQexec");
    bind(lib.execParams, "PQexecParams");
    bind(lib.prepare, "PQprepare");
    bind(lib.execPrepared, "PQexecPrepared");
    bind(lib.resultStatus, "PQresultStatus");
    bind(lib.resultErrorField, "PQresultErrorField");
    bind(lib.resultErrorMessage, "PQresultErrorMessage");
    bind(lib.clear, "PQclear");
    bind(lib.ntuples, "PQntuples");
    bind(lib.nfields, "PQnfields");
    bind(lib.getvalue, "PQgetvalue");
    bind(lib.getlength, "PQgetlength");
    bind(lib.getisnull, "PQgetisnull");
    bind(lib.cmdTuples, "PQcmdTuples");
    bind(lib.cmdStatus, "PQcmdStatus");
    bind(lib.transactionStatus, "PQtransactionStatus");
    bind(lib.conninfoParse, "PQconninfoParse");
    bind(lib.conninfoFree, "PQconninfoFree");
    bind(lib.freemem, "PQfreemem");
    bind(lib.setNoticeProcessor, "PQsetNoticeProcessor");
    bind(lib.consumeInput, "PQconsumeInput");
    bind(lib.notifies, "PQnotifies");
    bind(lib.socket, "PQsocket");
    bind(lib.putCopyData, "PQputCopyData");
    bind(lib.putCopyEnd, "PQputCopyEnd");
    bind(lib.getResult, "PQgetResult");
    bind(lib.enterPipelineMode, "PQenterPipelineMode");
    bind(lib.exitPipelineMode, "PQexitPipelineMode");
    bind(lib.pipelineSync, "PQpipelineSync");
    bind(lib.sendPrepare, "PQsendPrepare");
    bind(lib.sendQueryPrepared, "PQsendQueryPrepared");
    bind(lib.sendQueryParams, "PQsendQueryParams");
    bind(lib.setSingleRowMode, "PQsetSingleRowMode");
    return lib; // the handle stays open for the life of the program
}

LibpqLibrary load()
{
    try {
        return load_library();
    } catch (const std::runtime_error &e) {
        // The same number serves as plain and extended code, as no finer one exists for this
        // failure.
        throw DbError(e.what(), CANNOT_OPEN, CANNOT_OPEN);
    }
}

} // namespace

const LibpqLibrary &libpq()
{
    // C++ runs this initialisation once, even with several threads calling. If load() throws, the
    // table counts as not initialised and the next call loads again.
    static const LibpqLibrary lib = load();
    return lib;
}
