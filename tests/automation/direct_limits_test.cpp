// SPDX-License-Identifier: Apache-2.0
// The host's direct connections keep the limits the bus daemon keeps for its own: a caller that
// sends a huge message, never reads its answers or never says who it is costs the host little,
// and every other caller is answered meanwhile.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <dbus/dbus.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/host_calls.h"
#include "support/real_host_run.h"

namespace quillset {
namespace {

using fakes::applicationCall;

// A caller on the host's socket that speaks bytes of its own: it authenticates as the D-Bus
// library does, then writes whole messages and never reads an answer.
class RawPeer {
public:
    explicit RawPeer(const QByteArray& socketPath)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(),
                    std::min<std::size_t>(socketPath.size(), sizeof address.sun_path - 1));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { ::close(fd_); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return connected_; }

    bool authenticate()
    {
        const QByteArray uid = QByteArray::number(::getuid()).toHex();
        const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
        if (::write(fd_, hello.constData(), hello.size()) != hello.size()) {
            return false;
        }
        char answer[256] = {};
        const ssize_t got = ::read(fd_, answer, sizeof answer - 1);
        if (got < 3 || std::strncmp(answer, "OK ", 3) != 0) {
            return false;
        }
        const char begin[] = "BEGIN\r\n";
        if (::write(fd_, begin, sizeof begin - 1) != ssize_t(sizeof begin - 1)) {
            return false;
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // Writes the message again and again, numbered afresh each time, until the host stops taking
    // them for a second or count were written: how many it took whole.
    int writeUntilHeld(DBusMessage* message, int count)
    {
        int written = 0;
        QByteArray pending;
        for (quint32 serial = 1; written < count; ++serial) {
            if (pending.isEmpty()) {
                dbus_message_set_serial(message, serial);
                char* bytes = nullptr;
                int length = 0;
                if (!dbus_message_marshal(message, &bytes, &length)) {
                    return written;
                }
                pending = QByteArray(bytes, length);
                dbus_free(bytes);
            }
            const ssize_t sent = ::send(fd_, pending.constData(), pending.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                pending.remove(0, sent);
                written += pending.isEmpty();
                continue;
            }
            if (sent < 0 && errno != EAGAIN) {
                return written;  // the host closed it
            }
            pollfd writable{fd_, POLLOUT, 0};
            if (::poll(&writable, 1, 1000) == 0) {
                return written;
            }
        }
        return written;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

struct MessageRelease {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageRelease>;

Message call(const char* member)
{
    return Message(
        dbus_message_new_method_call(nullptr, "/Application", "Orvanta.Application", member));
}

class DirectLimitsTest : public fakes::RealHostRunTest {
protected:
    void SetUp() override
    {
        RealHostRunTest::SetUp();
        ASSERT_TRUE(host.start({"--pdf-dir", pdfDir()})) << host.standardError().toStdString();
        const QDBusMessage asked =
            QDBusConnection::sessionBus().call(applicationCall("PeerAddress"), QDBus::Block, 30000);
        address = asked.arguments().value(0).toString();
        ASSERT_TRUE(address.startsWith("unix:path=")) << address.toStdString();
        socketPath = QFile::encodeName(address.section(',', 0, 0).mid(10));
    }

    // Another caller, on the bus, is answered.
    bool othersAreAnswered() const
    {
        return QDBusConnection::sessionBus()
                   .call(applicationCall("DateCode"), QDBus::Block, 5000)
                   .type() == QDBusMessage::ReplyMessage;
    }

    qint64 hostMemoryKiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(host.processId()));
        if (!status.open(QIODevice::ReadOnly)) {
            return -1;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
        return -1;
    }

    qsizetype hostDescriptors() const
    {
        return QDir(QStringLiteral("/proc/%1/fd").arg(host.processId()))
            .entryList(QDir::Files | QDir::System)
            .size();
    }

    QString address;
    QByteArray socketPath;
};

TEST_F(DirectLimitsTest, ACallerThatNeverReadsItsAnswersIsHeldAtItsOwnEnd)
{
    RawPeer peer(socketPath);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.authenticate());
    const Message dateCode = call("DateCode");
    // Unbounded, the host would take a million calls and hold their answers.
    const int taken = peer.writeUntilHeld(dateCode.get(), 1000000);
    EXPECT_LT(taken, 1000000);
    EXPECT_TRUE(othersAreAnswered());
    EXPECT_LT(hostMemoryKiB(), 200 * 1024);
    EXPECT_TRUE(host.isRunning());
}

TEST_F(DirectLimitsTest, AHugeMessageEndsItsConnectionUnread)
{
    RawPeer peer(socketPath);
    ASSERT_TRUE(peer.authenticate());
    const Message folder = call("SetPdfFolder");
    const QByteArray huge(32 << 20, 'a');
    const char* text = huge.constData();
    ASSERT_TRUE(dbus_message_append_args(folder.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID));
    EXPECT_EQ(peer.writeUntilHeld(folder.get(), 1), 0);
    EXPECT_TRUE(othersAreAnswered());
    EXPECT_LT(hostMemoryKiB(), 200 * 1024);
    EXPECT_TRUE(host.isRunning());
}

TEST_F(DirectLimitsTest, ConnectionsThatNeverAuthenticateAreClosedAndCapped)
{
    const qsizetype before = hostDescriptors();
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 500; ++i) {
        silent.push_back(std::make_unique<RawPeer>(socketPath));
    }
    EXPECT_TRUE(othersAreAnswered());
    // Only so many wait for their authentication at once, each a descriptor of the host's.
    EXPECT_LE(hostDescriptors(), before + 64 + 2);
    // Past the time-out, each is closed, and a caller that says who it is connects.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hostDescriptors() <= before; }, 15000))
        << hostDescriptors() << " descriptors, " << before << " before";
    QDBusConnection direct = QDBusConnection::connectToPeer(address, "direct");
    EXPECT_TRUE(direct.isConnected());
    const QDBusMessage answered = direct.call(applicationCall("DateCode"), QDBus::Block, 5000);
    EXPECT_EQ(answered.type(), QDBusMessage::ReplyMessage) << answered.errorMessage().toStdString();
    direct = QDBusConnection(QString());
    QDBusConnection::disconnectFromPeer("direct");
}

}  // namespace
}  // namespace quillset
