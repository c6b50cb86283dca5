// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop's notification service, on a connection of its own to the test's session bus: it
// keeps what it was asked to show and can say that a notification's action was chosen.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    FakeNotifications() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "notes"))
    {
        registered_ = bus_.registerObject("/org/freedesktop/Notifications", this,
                                          QDBusConnection::ExportAllSlots) &&
                      bus_.registerService("org.freedesktop.Notifications");
    }
    ~FakeNotifications() override
    {
        bus_.unregisterService("org.freedesktop.Notifications");
        bus_.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus("notes");
    }

    bool isRegistered() const { return registered_; }

    // The person chose the notification's action.
    void invoke(uint id, const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << action;
        bus_.send(signal);
    }

    QStringList summaries;
    QStringList bodies;
    QStringList actions;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& offered, const QVariantMap&, int)
    {
        summaries << summary;
        bodies << body;
        actions = offered;
        return 41;
    }

private:
    QDBusConnection bus_;
    bool registered_ = false;
};
