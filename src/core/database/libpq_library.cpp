#include "core/database/libpq_library.h"

#include "core/database/db_error.h"

#include <dlfcn.h>

#include <string>

namespace
{

// SQLITE_CANTOPEN: the code of a database that cannot be reached at all.
constexpr int CANNOT_OPEN = 14;

template <class Fn> void bind(void *handle, Fn &slot, const char *name)
{
    void *symbol = dlsym(handle, name);
    if (!symbol)
        throw DbError(std::string("libpq lacks ") + name, CANNOT_OPEN, CANNOT_OPEN);
    slot = reinterpret_cast<Fn>(symbol);
}

LibpqLibrary load()
{
    void *handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw DbError(std::string("Could not load PostgreSQL's client library: ") + dlerror(),
                      CANNOT_OPEN, CANNOT_OPEN);
    LibpqLibrary lib{};
    bind(handle, lib.connectdb, "PQconnectdb");
    bind(handle, lib.status, "PQstatus");
    bind(handle, lib.errorMessage, "PQerrorMessage");
    bind(handle, lib.finish, "PQfinish");
    bind(handle, lib.reset, "PQreset");
    bind(handle, lib.exec, "PQexec");
    bind(handle, lib.execParams, "PQexecParams");
    bind(handle, lib.prepare, "PQprepare");
    bind(handle, lib.execPrepared, "PQexecPrepared");
    bind(handle, lib.resultStatus, "PQresultStatus");
    bind(handle, lib.resultErrorField, "PQresultErrorField");
    bind(handle, lib.resultErrorMessage, "PQresultErrorMessage");
    bind(handle, lib.clear, "PQclear");
    bind(handle, lib.ntuples, "PQntuples");
    bind(handle, lib.nfields, "PQnfields");
    bind(handle, lib.getvalue, "PQgetvalue");
    bind(handle, lib.getlength, "PQgetlength");
    bind(handle, lib.getisnull, "PQgetisnull");
    bind(handle, lib.cmdTuples, "PQcmdTuples");
    bind(handle, lib.cmdStatus, "PQcmdStatus");
    bind(handle, lib.transactionStatus, "PQtransactionStatus");
    bind(handle, lib.conninfoParse, "PQconninfoParse");
    bind(handle, lib.conninfoFree, "PQconninfoFree");
    bind(handle, lib.freemem, "PQfreemem");
    bind(handle, lib.setNoticeProcessor, "PQsetNoticeProcessor");
    bind(handle, lib.consumeInput, "PQconsumeInput");
    bind(handle, lib.notifies, "PQnotifies");
    bind(handle, lib.socket, "PQsocket");
    bind(handle, lib.putCopyData, "PQputCopyData");
    bind(handle, lib.putCopyEnd, "PQputCopyEnd");
    bind(handle, lib.getResult, "PQgetResult");
    bind(handle, lib.enterPipelineMode, "PQenterPipelineMode");
    bind(handle, lib.exitPipelineMode, "PQexitPipelineMode");
    bind(handle, lib.pipelineSync, "PQpipelineSync");
    bind(handle, lib.sendPrepare, "PQsendPrepare");
    bind(handle, lib.sendQueryPrepared, "PQsendQueryPrepared");
    bind(handle, lib.sendQueryParams, "PQsendQueryParams");
    bind(handle, lib.setSingleRowMode, "PQsetSingleRowMode");
    return lib; // the handle stays open for the life of the program
}

} // namespace

const LibpqLibrary &libpq()
{
    static const LibpqLibrary lib = load();
    return lib;
}
