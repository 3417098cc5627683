#pragma once

#include <QString>

#include <functional>

class QLabel;

// The first start on a big file from an earlier build builds the indexes look-ups and reports
// need: on a million sales that takes a minute. It runs on a connection of its own in a worker
// thread while a small window says so ("Preparing the database for first use…", index by
// index); a file that needs nothing, or is done within a moment, shows nothing. Later starts
// find the indexes and pass straight through. Throws what building an index threw.
//
// `show_after_ms`: how long the work may run before the window shows. `observe`, for tests:
// called with the window's progress text each time it changes.
void prepare_database(int show_after_ms = 400,
                      const std::function<void(const QString &)> &observe = {});
