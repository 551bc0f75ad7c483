#pragma once
// Files for tests: a fresh folder that is removed with everything in it, and whole files read
// and written as bytes. Only the standard library, so that the Windows build shares them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tovel::test {

class TemporaryDirectory final
{
public:
    explicit TemporaryDirectory(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        // create_directory makes a new folder or reports one that exists, never takes it over.
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = parent / ("tovel-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(m_path)) {
                std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
                return;
            }
        }
        throw std::runtime_error("cannot make a folder in " + parent.string());
    }
    ~TemporaryDirectory()
    {
        // Tests may leave read-only folders and files behind; give write access back so that
        // removal also works for an unprivileged user, and on Windows, which will not delete a
        // read-only file.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (!it->is_symlink(ignored))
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
