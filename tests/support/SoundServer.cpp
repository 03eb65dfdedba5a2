#include "support/SoundServer.h"

#include "support/Polling.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include <cstdlib>

namespace VornTest {

SoundServer::SoundServer()
    : SoundServer("module-null-sink")
{
}

SoundServer::SoundServer(const std::string& sinkModule)
{
    Poco::Path found;
    if (!Poco::Path::find(Poco::Environment::get("PATH", ""), "pulseaudio", found))
        return;
    const std::string program = found.toString();
    const std::string socket = m_dir.file("native");
    // Its settings, cookie and runtime files stay in the private folder.
    Poco::Process::Env env;
    env["HOME"] = m_dir.path();
    env["XDG_RUNTIME_DIR"] = m_dir.path();
    env["XDG_CONFIG_HOME"] = m_dir.path();
    // The sink is loaded first, so that it is there once the socket is.
    const Poco::Process::Args args = {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                      "--use-pid-file=no", "--log-level=error", "-L", sinkModule, "-L",
                                      "module-native-protocol-unix socket=" + socket};
    try {
        m_process = std::make_unique<Poco::ProcessHandle>(
            Poco::Process::launch(program, args, m_dir.path(), nullptr, nullptr, nullptr, env));
    } catch (const Poco::Exception&) {
        return;
    }
    m_running = waitUntil([&] { return Poco::File(socket).exists(); });
    if (m_running)
        ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
}

bool SoundServer::holdSound(bool held)
{
    Poco::Path found;
    if (!m_running || !Poco::Path::find(Poco::Environment::get("PATH", ""), "pactl", found))
        return false;
    // The null sink's own name; the server is the one PULSE_SERVER names.
    const Poco::Process::Args args = {"suspend-sink", "null", held ? "1" : "0"};
    try {
        Poco::ProcessHandle pactl = Poco::Process::launch(found.toString(), args);
        return pactl.wait() == 0;
    } catch (const Poco::Exception&) {
        return false;
    }
}

SoundServer::~SoundServer()
{
    if (m_running)
        ::unsetenv("PULSE_SERVER");
    if (!m_process)
        return;
    Poco::Process::requestTermination(m_process->id());
    m_process->wait();
}

} // namespace VornTest
