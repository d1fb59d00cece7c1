#include "platform/desktop/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/desktop/qt.h"
#include "platform/desktop/system.h"
#include "platform/environment.h"

namespace platform::desktop {
namespace {

using namespace std::chrono_literals;

/// Socket names are short and shared by all users, so this one is made from the lock's path.
std::string address_for(const std::string& program, const Path& lock) {
    Sha256 digest;
    digest.update(lock.text());
    return program + "-" + digest.finish().substr(0, 16);
}

bool knock(const std::string& address) {
    system::let_others_take_focus();
    QLocalSocket socket;
    socket.connectToServer(to_qt(address));
    if (!socket.waitForConnected(1000)) return false;
    socket.waitForDisconnected(1000);  // Windows forgets a caller that hangs up before it is answered.
    return true;
}

}  // namespace

Result<std::optional<SingleInstance>> SingleInstance::claim(const std::string& program,
                                                            std::function<void()> on_second_start) {
    TRY_ASSIGN(const Path folder, shared_folder());
    TRY(create_folders(folder, Access::owner));
    TRY_ASSIGN(File lock, File::open(folder / (program + ".lock"), File::Mode::append, Access::owner));
    const std::string address = address_for(program, lock.path());

    // A holder that does not answer is either just starting or just ending.
    const Deadline patience(Clock::system(), 5s);
    do {
        TRY_ASSIGN(const bool ours, lock.try_lock());
        if (ours) return SingleInstance(std::move(lock), address, std::move(on_second_start));
    } while (!knock(address) && Clock::system().sleep_for(50ms, patience.token()));
    return std::nullopt;
}

SingleInstance::SingleInstance(File lock, const std::string& address, std::function<void()> on_second_start)
    : lock_(std::move(lock)), server_(std::make_unique<QLocalServer>()) {
    QObject::connect(server_.get(), &QLocalServer::newConnection,
                     [server = server_.get(), notify = std::move(on_second_start)] {
                         while (QLocalSocket* caller = server->nextPendingConnection()) caller->deleteLater();
                         notify();
                     });
    QLocalServer::removeServer(to_qt(address));  // A killed process leaves its socket behind.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(to_qt(address));
}

SingleInstance::SingleInstance(SingleInstance&&) noexcept = default;
SingleInstance& SingleInstance::operator=(SingleInstance&&) noexcept = default;
SingleInstance::~SingleInstance() = default;

}  // namespace platform::desktop
