#pragma once

// Another till's changes as they happen, where tills share a server: its commits of products, of
// the store settings or of a sale, and its restores, told by the server (schema.h) and looked
// for here twice a second on the UI thread. The cached currency symbol, and which pictures the
// server lacks, are forgotten at once; screens that keep products or counts in view listen to
// changed(). Where the shop's data is in pos.db there is no other till, and nothing is ever
// told.

#include <QObject>
#include <QString>
#include <QTimer>

class SharedChanges final : public QObject
{
    Q_OBJECT
public:
    static SharedChanges &instance();

    // Looks twice a second from now on where tills share a server; stops looking otherwise.
    void watch();

    // Looks for what the server told since the last look, now.
    void poll();

Q_SIGNALS:
    // A table ("products", "store_settings", "sales") that another till (or this one) changed.
    void changed(const QString &table);
    // Another till restored a backup onto the server: what this one holds in memory is of the
    // shop before, and it must start again.
    void restored_elsewhere();

private:
    SharedChanges();
    QTimer timer_;
};
