#pragma once

#include <map>
#include <string>
#include <vector>

namespace VornTest {

// What a child process is given to execute a program: its arguments and
// the test's environment with some variables set or removed (an empty value
// removes one). Everything is made before the fork, as the test's process
// has threads and the child may only call async-signal-safe functions until
// it executes the program.
class ExecArguments {
public:
    ExecArguments(const std::string& program, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment);
    ExecArguments(const ExecArguments&) = delete;
    ExecArguments& operator=(const ExecArguments&) = delete;

    const char* program() const { return m_arguments.front().c_str(); }
    char* const* argv() const { return m_argv.data(); }
    char* const* envp() const { return m_envp.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<std::string> m_environment;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

} // namespace VornTest
