// Small helpers shared by the log tests: records with chosen fields, the
// lines of a file, and xmllint's verdict on a written file.
#pragma once

#include "logs/LCActionRecord.h"
#include "logs/LCMonitorRecord.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline LCMonitorRecord monitorRecord(int id, int color, const std::string& name = "web",
                                     const std::string& device = "gateway", const std::string& result = "OK")
{
    LCMonitorRecord r;
    r.setField("TIME_STAMP", "05.03.2010 14:07:00");
    r.setField("MONITOR_NAME", name);
    r.setField("DEVICE_NAME", device);
    r.setField("IP_ADDRESS", "127.0.0.1");
    r.setField("RESULT", result);
    r.setIntField("ID", id);
    r.setIntField("PORT", 80);
    r.setIntField("MONITOR_TYPE", 3);
    r.setIntField("MONITOR_COLOR", color);
    r.setField("HOST_NAME", "gw.local");
    return r;
}

inline LCActionRecord actionRecord(const std::string& name, const std::string& result, bool error = false)
{
    LCActionRecord r;
    r.setField("TIME_STAMP", "05.03.2010 14:07:00");
    r.setField("ACTION_NAME", name);
    r.setField("MONITOR_NAME", "web");
    r.setField("DEVICE_NAME", "gateway");
    r.setField("RESULT", result);
    r.setIntField("ACTION_TYPE", 2);
    r.setBoolField("IS_ERROR", error);
    return r;
}

inline std::vector<std::string> fileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool xmllintAvailable()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// True when xmllint reads the file without an error or warning; `html`
// parses it as HTML instead of XML.
inline bool xmllintAccepts(const std::string& path, bool html = false, std::string* report = nullptr)
{
    const std::string out = path + ".lint";
    const std::string cmd = std::string("xmllint --noout ") + (html ? "--html " : "") + "'" + path + "' >'" + out +
                            "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(out.c_str());
    if (report)
        *report = text.str();
    return rc == 0 && text.str().empty();
}
