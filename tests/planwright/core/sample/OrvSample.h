// Project files as orv writes them: a small network built in orv's own
// model and saved by its project saver, and orv's loader to read back what
// the tool wrote. Test support.
#pragma once

#include "support/ProjectHarness.h"

#include "common/LCXmlDocument.h"

#include <map>
#include <memory>
#include <string>

// Ids of the sample: groups "Site A" (5: devices router 6, switch 9),
// "Site B" (10: group "Inner" 11 with device deep 12, device printer 13,
// map node 14). The router's monitors: FTP 7 (a scrambled password, one
// action with a scrambled value) and TCP 8 (a scrambled key). The router
// also has a scrambled password. Map lines 6-9 and 12-14.
struct OrvSample
{
    static constexpr int kSiteA = 5, kRouter = 6, kFtp = 7, kTcp = 8, kSwitch = 9;
    static constexpr int kSiteB = 10, kInner = 11, kDeep = 12, kPrinter = 13, kNode = 14;
    static constexpr int kLargestId = 14;
};

// Writes the sample with orv's saver to `path`; returns the bytes.
std::string writeOrvSample(const std::string& path);

// orv's reading of a file: the loaded project, or a failure when orv
// refused the file or built fewer elements than the file holds.
struct OrvReading
{
    std::unique_ptr<ProjectHarness> orv;
    std::string problem;  // empty when every element was taken
};
OrvReading readWithOrv(const std::string& path);

// A monitor's settings and its actions' settings as orv holds them in
// memory (scrambled values in clear).
std::map<std::string, std::string> monitorSettings(ProjectHarness& h, int id);

// A file's groups nested `depth` deep (ids 1 to depth, the outermost 1),
// `bottom` inside the innermost, `after` behind the outermost, then
// "Connections": deeper than any stack of ours would take by recursion.
std::string nestedGroups(int depth, const std::string& bottom, const std::string& after = {});

// The element with attribute id `id` at or below `e`; an empty element when
// there is none.
LCXmlElement byId(const LCXmlElement& e, int id);
