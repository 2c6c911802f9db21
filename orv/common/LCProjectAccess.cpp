/*
 * Says whether a project file that stores passwords can be read by every user, and builds the
 * texts that report it. holdsPassword walks the element tree on its own stack, looking for a
 * non-empty attribute whose name starts with "x_". everybodyMayRead asks stat for a regular file
 * with the others-read bit set. passwordsForEverybody combines the two and checks the mode first,
 * so the text overload parses only when others may read the file.
 */
#include "common/LCProjectAccess.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "common/LCXmlDocument.h"
#include "common/LCXmlElement.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

bool LCProjectAccess::holdsPassword(const LCXmlElement& root)
{
    // A stack of its own: no nesting of a file exhausts the program's.
    std::vector<LCXmlElement> left{root};
    while (!left.empty()) {
        const LCXmlElement e = left.back();
        left.pop_back();
        // A null element, such as a null root, is skipped, so an empty tree gives false.
        if (!e)
            continue;
        for (const auto& [name, value] : e.attributes())
            if (name.size() >= 2 && name[0] == 'x' && name[1] == '_' && !value.empty())
                return true;
        for (LCXmlElement c = e.firstChild(); c; c = c.nextSibling())
            left.push_back(c);
    }
    return false;
}

bool LCProjectAccess::everybodyMayRead(const std::string& path)
{
    struct stat st {};
    // stat follows links, so the target's mode counts; a directory or a failed stat gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IROTH);
}

bool LCProjectAccess::passwordsForEverybody(const std::string& path, const LCXmlElement& root)
{
    return everybodyMayRead(path) && holdsPassword(root);
}

bool LCProjectAccess::passwordsForEverybody(const std::string& path, const std::string& xml)
{
    if (!everybodyMayRead(path))
        return false;
    LCXmlDocument doc;
    try {
        doc.parse(xml);
    } catch (const LCError&) {
        // Text that fails to parse counts as holding no password.
        return false;
    }
    return holdsPassword(doc.root());
}

std::string LCProjectAccess::everybodyMayReadText(const std::string& path)
{
    struct stat st {};
    char mode[8] = "?";
    // The mode stays "?" when stat fails; otherwise the low twelve bits are kept, so 0100644
    // prints as 0644.
    if (::stat(path.c_str(), &st) == 0)
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return "The project file " + isolatedPart(path) + " holds passwords, and every user of this computer may read it (mode " +
           mode + "). They are stored scrambled, not encrypted; \"chmod o-r\" on the file keeps them from others.";
}

TextAround LCProjectAccess::everybodyMayReadShortText(const std::string& path)
{
    return {"Every user may read ", path, ", and it holds passwords."};
}
