// A Maildir that a test's mail server delivers into: made empty, read back
// message by message. Test thread only.
#pragma once

#include <string>
#include <vector>

class Maildir
{
public:
    // Makes `path` with its "new", "cur" and "tmp" folders (mode 0777, so a
    // server running as another user can deliver).
    explicit Maildir(std::string path);

    const std::string& path() const { return path_; }
    // The messages in "new" and "cur", oldest first.
    std::vector<std::string> messages() const;
    // Waits (up to 20 s) until at least `count` messages are there; the
    // servers deliver after they answer.
    bool waitFor(std::size_t count) const;

private:
    std::string path_;
};

// A key and a self-signed certificate for `name` in `folder`
// ("<folder>/cert.pem", "<folder>/key.pem"), made with the openssl tool.
bool makeCertificate(const std::string& folder, const std::string& name);
