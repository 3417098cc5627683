#pragma once

#include <QLibrary>
#include <QString>

// Switches this process's CUPS client to a scheduler that does not exist, as on a PC without
// any printer, and back again afterwards.
class NoSchedulerScope final {
public:
    NoSchedulerScope() : lib_(QStringLiteral("cups"), 2)
    {
        set_server_ = reinterpret_cast<SetServer>(lib_.resolve("cupsSetServer"));
        if (set_server_)
            set_server_("/nonexistent/larkspan-test/cups.sock");
    }
    ~NoSchedulerScope()
    {
        if (set_server_)
            set_server_(nullptr);
    }
    NoSchedulerScope(const NoSchedulerScope &) = delete;
    NoSchedulerScope &operator=(const NoSchedulerScope &) = delete;
    bool active() const { return set_server_ != nullptr; }

private:
    using SetServer = void (*)(const char *);
    QLibrary lib_;
    SetServer set_server_ = nullptr;
};
