/*
 * Builds the arrays an exec call takes in two layers: string vectors that own the text, and
 * null-ended pointer vectors that point into those strings.
 */
#include "support/ExecArguments.h"

#include <cstring>

extern char** environ;

namespace VornTest {

namespace {

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& overrides)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        // Splitting at the first equals sign keeps later ones in the value: "A=b=c" gives name "A"
        // and value "b=c". An entry without one is dropped.
        if (equals != nullptr)
            variables[std::string(*entry, static_cast<std::size_t>(equals - *entry))] = equals + 1;
    }
    for (const auto& [name, value] : overrides) {
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> merged;
    for (const auto& [name, value] : variables)
        merged.push_back(name + "=" + value);
    return merged;
}

// The strings as the null-ended array that exec takes; they outlive it.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ExecArguments::ExecArguments(const std::string& program, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment)
    : m_arguments{program}, m_environment(mergedEnvironment(environment))
{
    // The program itself is already element 0, so it becomes argv[0]. The pointers must be taken
    // after this insert, as growing the vector can move its strings and leave earlier pointers
    // dangling.
    m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
    m_argv = pointersTo(m_arguments);
    m_envp = pointersTo(m_environment);
}

} // namespace VornTest
