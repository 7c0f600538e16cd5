/*
 * Claims a name on the session bus and turns termination signals into an orderly end of the
 * message loop. The signal handler only writes a byte to a socket pair; Qt's notifier reads it in
 * the event loop and there asks the application to quit.
 */
#include "automation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "kv/ui/app.h"

bool KVClaimAutomationName(const std::string& name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    return bus.registerService(QString::fromStdString(name));
}

namespace {
int g_pipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so Quit
// must not be called here.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
}
}  // namespace

void KVQuitOnTermination()
{
    // The notifier needs Qt's application object.
    if (!QCoreApplication::instance()) KVPumpMessages();
    // A second call returns here, so there is one notifier. The sockets must exist before the
    // handlers that write to them are installed.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], &c, 1);
        if (CWinApp* app = AfxGetApp()) app->Quit(0);
    });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
