#pragma once

// Creates the first administrator ("Admin", role "admin", the installation's initial PIN,
// every permission) when the users table holds no row at all. Returns whether it did.
bool ensure_first_admin();
