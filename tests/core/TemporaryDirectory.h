#pragma once
// Scoped file-system helpers for the writer's tests: a fresh directory that is removed with
// everything in it, and a change of the working directory that is undone.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace tovel::test {

class TemporaryDirectory final
{
public:
    TemporaryDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovel-test-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        m_path = pattern;
    }
    ~TemporaryDirectory()
    {
        // Tests may leave read-only folders behind; give write access back so that removal
        // also works for an unprivileged user.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Makes a folder the working directory and returns to the previous one afterwards, even if
// the previous one cannot be named any more.
class ScopedWorkingDirectory final
{
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& directory)
        : m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_previous < 0)
            throw std::system_error(errno, std::generic_category(), "open .");
        if (::chdir(directory.c_str()) != 0) {
            const int error = errno;
            ::close(m_previous);
            throw std::system_error(error, std::generic_category(), "chdir");
        }
    }
    ~ScopedWorkingDirectory()
    {
        if (::fchdir(m_previous) != 0)
            std::abort(); // every later test would run in the wrong folder
        ::close(m_previous);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    int m_previous;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace tovel::test
