/*
 * Builds, writes and reads POSIX access lists as the raw little-endian extended attribute. The
 * stored form is a 4-byte version followed by 8-byte entries, each holding a 2-byte tag, 2-byte
 * permissions and a 4-byte id. accessListFor derives a complete list from a mode, setAccessList
 * sorts and encodes it, and accessListOf decodes a file's own list. The folder helpers chmod a
 * folder and can give it a default list.
 */
#include "AccessList.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

constexpr std::uint32_t kAccessListVersion = 2;
constexpr char kAccessName[] = "system.posix_acl_access";
constexpr char kDefaultName[] = "system.posix_acl_default";

// Writes the low `bytes` bytes, least significant first. For example, 0x0102 with 2 bytes appends
// 0x02 then 0x01.
void putLittle(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t getLittle(const std::string& in, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)])) << (8 * i);
    return value;
}

} // namespace

std::vector<AccessEntry> accessListFor(mode_t mode, const std::vector<uid_t>& users, unsigned short perm)
{
    std::vector<AccessEntry> list;
    // Example: mode 0640 with user 12345 and perm 4 gives owner 6, user 12345 at 4, owning group
    // 4, mask 4|4 = 4, and other 0.
    list.push_back({AccessEntry::Owner, static_cast<unsigned short>((mode >> 6) & 7)});
    for (const uid_t user : users)
        list.push_back({AccessEntry::User, perm, static_cast<unsigned>(user)});
    list.push_back({AccessEntry::OwningGroup, static_cast<unsigned short>((mode >> 3) & 7)});
    // The mask is the group bits ORed with `perm`, so it never hides the permissions given to the
    // named users.
    list.push_back({AccessEntry::Mask, static_cast<unsigned short>(((mode >> 3) & 7) | perm)});
    list.push_back({AccessEntry::Other, static_cast<unsigned short>(mode & 7)});
    return list;
}

bool setAccessList(const std::string& path, const std::vector<AccessEntry>& entries, bool asDefault)
{
    std::vector<AccessEntry> sorted = entries;
    // Sorts by tag and then by id, so callers may list entries in any order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const AccessEntry& a, const AccessEntry& b) {
        return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
    });
    std::string bytes;
    putLittle(bytes, kAccessListVersion, 4);
    for (const AccessEntry& e : sorted) {
        putLittle(bytes, e.tag, 2);
        putLittle(bytes, e.perm, 2);
        // Only User and Group entries carry an id. Every other tag gets all ones.
        putLittle(bytes, e.tag == AccessEntry::User || e.tag == AccessEntry::Group ? e.id : 0xFFFFFFFFu, 4);
    }
    return ::setxattr(path.c_str(), asDefault ? kDefaultName : kAccessName, bytes.data(), bytes.size(), 0) == 0;
}

std::vector<AccessEntry> accessListOf(const std::string& path)
{
    // Space for 127 entries after the version word. A longer list makes getxattr fail, which also
    // ends in an empty list.
    std::string bytes(1024, '\0');
    const ssize_t n = ::getxattr(path.c_str(), kAccessName, bytes.data(), bytes.size());
    std::vector<AccessEntry> list;
    // Also covers -1, meaning no list or an error, so a plain mode reads as empty.
    if (n < 4)
        return list;
    for (std::size_t at = 4; at + 8 <= static_cast<std::size_t>(n); at += 8)
        list.push_back({static_cast<unsigned short>(getLittle(bytes, at, 2)),
                        static_cast<unsigned short>(getLittle(bytes, at + 2, 2)), getLittle(bytes, at + 4, 4)});
    return list;
}

bool namesUser(const std::vector<AccessEntry>& entries, uid_t uid)
{
    return std::any_of(entries.begin(), entries.end(),
                       [&](const AccessEntry& e) { return e.tag == AccessEntry::User && e.id == uid; });
}

bool accessListsSupported(const std::string& folder)
{
    const std::string probe = folder + "/.acl-probe";
    std::FILE* f = std::fopen(probe.c_str(), "w");
    if (!f)
        return false;
    std::fclose(f);
    // The probe file is removed whether or not setting the list worked, and only that result is
    // returned.
    const bool ok = setAccessList(probe, accessListFor(0640, {12345}, 4));
    std::remove(probe.c_str());
    return ok;
}

std::vector<FolderOpenToOthers> foldersOpenToOthers()
{
    return {
        {"a default access list naming another user", 01777, true},
        {"a group-shared folder", 02777, false},
    };
}

bool openToOthers(const std::string& folder, const FolderOpenToOthers& how)
{
    if (::chmod(folder.c_str(), how.mode) != 0)
        return false;
    // chmod runs first. With defaultList, the folder's default list then gives user 4242 read,
    // write and execute.
    return !how.defaultList || setAccessList(folder, accessListFor(0777, {4242}, 7), true);
}
