#pragma once

// The cash drawer, for the screens that take or give cash: when the store opens it through the
// receipt printer (Store Setup), the drawer pulse goes to the receipt printer's queue.

class QWidget;

// Whether the store opens the drawer through the receipt printer.
bool cash_drawer_on_printer();

// Sends the pulse when the store opens the drawer through the receipt printer. A printer that
// fails is reported ("Drawer Not Opened") and stops nothing. Whether the pulse was sent.
bool open_cash_drawer_if_set(QWidget *parent);
