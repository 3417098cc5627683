#pragma once

// The printing system's client library (CUPS), loaded on first use: only the cash drawer's raw
// job speaks to it directly. Linked into the program, it would be loaded at every start with the
// eighteen libraries it pulls in (TLS, Kerberos, zeroconf), before the login window could show;
// receipts and reports print through Qt, whose print plugin loads it when a printer is used.

#include <cups/cups.h>

struct CupsLibrary {
    decltype(&cupsCreateJob) createJob;
    decltype(&cupsStartDocument) startDocument;
    decltype(&cupsWriteRequestData) writeRequestData;
    decltype(&cupsFinishDocument) finishDocument;
    decltype(&cupsCancelJob2) cancelJob2;
};

// The loaded library; throws std::runtime_error, saying why, when it cannot be loaded.
const CupsLibrary &cups_library();
