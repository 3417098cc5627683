#pragma once

// libpq, PostgreSQL's client library, loaded on first use: a till that keeps its data in the
// file beside the program never loads it (nor the TLS and Kerberos libraries it pulls in), so
// its start-up does not pay for them.

#include <libpq-fe.h>

struct LibpqLibrary {
    decltype(&PQconnectdb) connectdb;
    decltype(&PQstatus) status;
    decltype(&PQerrorMessage) errorMessage;
    decltype(&PQfinish) finish;
    decltype(&PQreset) reset;
    decltype(&PQexec) exec;
    decltype(&PQexecParams) execParams;
    decltype(&PQprepare) prepare;
    decltype(&PQexecPrepared) execPrepared;
    decltype(&PQresultStatus) resultStatus;
    decltype(&PQresultErrorField) resultErrorField;
    decltype(&PQresultErrorMessage) resultErrorMessage;
    decltype(&PQclear) clear;
    decltype(&PQntuples) ntuples;
    decltype(&PQnfields) nfields;
    decltype(&PQgetvalue) getvalue;
    decltype(&PQgetlength) getlength;
    decltype(&PQgetisnull) getisnull;
    decltype(&PQcmdTuples) cmdTuples;
    decltype(&PQcmdStatus) cmdStatus;
    decltype(&PQtransactionStatus) transactionStatus;
    decltype(&PQconninfoParse) conninfoParse;
    decltype(&PQconninfoFree) conninfoFree;
    decltype(&PQfreemem) freemem;
    decltype(&PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&PQconsumeInput) consumeInput;
    decltype(&PQnotifies) notifies;
    decltype(&PQsocket) socket;
    decltype(&PQputCopyData) putCopyData;
    decltype(&PQputCopyEnd) putCopyEnd;
    decltype(&PQgetResult) getResult;
    decltype(&PQenterPipelineMode) enterPipelineMode;
    decltype(&PQexitPipelineMode) exitPipelineMode;
    decltype(&PQpipelineSync) pipelineSync;
    decltype(&PQsendPrepare) sendPrepare;
    decltype(&PQsendQueryPrepared) sendQueryPrepared;
    decltype(&PQsendQueryParams) sendQueryParams;
    decltype(&PQsetSingleRowMode) setSingleRowMode;
};

// The loaded library; throws DbError when it cannot be loaded.
const LibpqLibrary &libpq();
