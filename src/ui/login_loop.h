#pragma once

// Start-up from the application object on: applies the stored theme, shows the one-time
// "First-Time Setup" notice when the first administrator was just created, then runs the login
// loop (login dialog, main window, back to login after a logout). Returns the exit status.
int run_application(bool first_admin_created);
